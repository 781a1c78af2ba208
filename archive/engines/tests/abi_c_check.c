/* The public header must compile as plain C with its layout checks. */
#include "engines/EngineAbi.h"

int engines_abi_c_check(void) { return (int)sizeof(ZipRequest) + (int)sizeof(UnzipRequest); }
