/*
 * Hands the arguments to qiv::Main and exits with its code.
 */
#include "QivApp.h"

int main(int argc, char** argv) { return qiv::Main(argc, argv); }
