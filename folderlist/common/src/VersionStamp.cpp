// Linked into each folder-list binary; kept by the linker though nothing
// refers to it.
extern "C" __attribute__((used, visibility("default"))) const char folderlist_file_version[] =
    "FILEVERSION=" SUITE_FILE_VERSION;
