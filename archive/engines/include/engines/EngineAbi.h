/*
 * The binary interface of the two archive engines.
 *
 * The archive component loads the engines at run time (dlopen) from its
 * engine folder, or by bare name through the loader's search path:
 *
 *   compressing engine    libzipeng.so   ZipEngExec, GetZipEngVersion
 *   decompressing engine  libunzeng.so   UnzEngExec, GetUnzEngVersion
 *
 * Plain C, usable from C and C++. Every record keeps its historical field
 * order; pointer fields are native (8 bytes on 64-bit Linux), so the
 * offsets below are our own and are checked by static assertions at the
 * end of this file. Records are little-endian, start zeroed, and a field
 * called reserved stays 0. Flags are 32-bit, -1 (or any non-zero value)
 * for true, 0 for false, except RecurseFlag, which is 16 bits (0xFFFF).
 * Text fields point to zero-terminated 8-bit strings (UTF-8 on Linux)
 * that the caller owns for the length of the call.
 *
 * Entry points use the C calling convention. The engine never throws
 * across this interface and never shows anything: everything it has to
 * say goes through the callback.
 */
#ifndef ENGINES_ENGINEABI_H
#define ENGINES_ENGINEABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* File names of the two libraries. */
#define ZIPENG_LIBRARY_NAME "libzipeng.so"
#define UNZENG_LIBRARY_NAME "libunzeng.so"

/* Versions the engines report. The compressing engine takes the new
 * request layout from 151 on, the decompressing engine from 152 on; both
 * of ours still accept the old layout (told apart by where the marker
 * stands, see below). */
#define ZIPENG_VERSION 155
#define UNZENG_VERSION 155
#define ZIPENG_NEW_LAYOUT_VERSION 151
#define UNZENG_NEW_LAYOUT_VERSION 152
/* Engines from this version on take a folder in the new layout
 * (BaseFolderFlag, BaseFolderFd); older ones read and write relative to
 * the process's current folder only. */
#define ENGINE_BASE_FOLDER_VERSION 155

/* What the caller puts in the Version field of a request. */
#define ZIP_REQUEST_VERSION 154
#define UNZIP_REQUEST_VERSION 152

/* Value of the Marker field in both layouts. */
#define ENGINE_REQUEST_MARKER 7

/* Slots for inline specifications in the old layouts. */
#define ENGINE_OLD_SPEC_SLOTS 4097

/* Longest password an engine reads (the buffer holds 81 bytes). */
#define ENGINE_PASSWORD_MAX 80

/* Callback action codes. */
#define ENG_ACT_NEW_FILE 1     /* MessageText: entry name; SizeValue: its size in bytes */
#define ENG_ACT_PROGRESS 2     /* SizeValue: further bytes done */
#define ENG_ACT_END_OF_BATCH 3 /* the operation ended */
#define ENG_ACT_MESSAGE 4      /* MessageText: text; ErrorCode: ENG_E_* (0 = information) */
#define ENG_ACT_TOTAL_FILES 5  /* SizeValue: number of files of the operation */
#define ENG_ACT_TOTAL_SIZE 6   /* SizeValue: total bytes of the operation */
/* Only when the request's WindowHandle is not 0 (someone can be asked):
 * MessageText: the name of an encrypted entry that has no password, or
 * whose password was wrong (ErrorCode ENG_E_PASSWORD). The caller writes
 * the password into MessageText (at most ENGINE_PASSWORD_MAX characters,
 * zero-terminated) and answers 0 to try it, 1 to skip the entry or -1 to
 * cancel; any other answer fails the entry as without a window. The
 * engine wipes the record and keeps the password only for the rest of
 * the call, trying it on the next encrypted entries before asking again. */
#define ENG_ACT_PASSWORD 7

/* Error codes carried by ENG_ACT_MESSAGE. All fit in the low 8 bits. */
#define ENG_OK 0               /* information, no error */
#define ENG_E_REQUEST 1        /* the request is malformed (marker, specs, password too long) */
#define ENG_E_OPEN_ARCHIVE 2   /* the archive cannot be opened or read */
#define ENG_E_FORMAT 3         /* the archive's structure is damaged or not a ZIP archive */
#define ENG_E_CREATE 4         /* an output or temporary file cannot be created */
#define ENG_E_WRITE 5          /* writing failed (disk full, I/O error) */
#define ENG_E_READ 6           /* a file to add cannot be opened or read */
#define ENG_E_CRC 7            /* data does not match its CRC */
#define ENG_E_PASSWORD 8       /* wrong or missing password for an encrypted entry */
#define ENG_E_METHOD 9         /* compression method not supported (only stored and deflate are) */
#define ENG_E_UNSAFE_NAME 10   /* entry name refused: absolute, drive prefix or ".." component */
#define ENG_E_EXISTS 11        /* target exists and is not overwritten */
#define ENG_E_SKIPPED_TYPE 12  /* not a regular file or folder (FIFO, socket, device, link) */
#define ENG_E_TOO_LARGE 13     /* would need ZIP64 (4 GiB entry or archive, 65,535 entries) */
#define ENG_E_NO_MATCH 14      /* a specification matched nothing */
#define ENG_E_CANCELLED 15     /* the caller answered -1 */
#define ENG_E_MEMORY 16        /* out of memory */
#define ENG_E_DATA 17          /* compressed data is corrupt */
#define ENG_E_NOTHING_TO_DO 18 /* no file to add, replace or delete */
#define ENG_E_TARGET_PATH 19   /* a folder on the way cannot be made or is a link */
#define ENG_E_REPLACE 20       /* the finished archive could not be put in place */
#define ENG_E_MOVE 21          /* a moved source could not be deleted */
#define ENG_E_ATTRIBUTES 22    /* time or permissions could not be restored */
/* A note, no error: a name that is not valid UTF-8 was stored as its bytes,
 * without the UTF-8 flag; readers that take such names from code page 437
 * (ours, python's zipfile) give it back as the text the message shows. */
#define ENG_N_NAME_BYTES 23

typedef struct EngineCallbackRecord EngineCallbackRecord;

/* Called on the caller's thread during ZipEngExec / UnzEngExec.
 * Answer 0 to go on, -1 to cancel. */
typedef int32_t (*EngineCallbackFn)(EngineCallbackRecord* record);

/*
 * EngineCallbackRecord (552 bytes)
 *   0   4   Reserved0        not read by the component
 *   8   8   Caller           the request's Caller, passed back unchanged
 *   16  8   SizeValue64      SizeValue in full (our addition; the historical
 *                            record leaves these bytes unread)
 *   24  4   ActionCode       ENG_ACT_*
 *   28  4   ErrorCode        ENG_E_* of a message
 *   32  4   SizeValue        size, byte count, files or total bytes by action,
 *                            capped at INT32_MAX
 *   36  512 MessageText      zero-terminated within the 512 bytes
 */
struct EngineCallbackRecord {
  int32_t Reserved0;
  int32_t Reserved4;
  void* Caller;
  int64_t SizeValue64;
  int32_t ActionCode;
  int32_t ErrorCode;
  int32_t SizeValue;
  char MessageText[512];
};

/* A specification of the new layout is a pattern (EntryNumber 0), or one
 * entry the caller picked from its listing (EntryNumber n): the n-th entry
 * of the central directory, counted from 1, whose name is FileSpec exactly
 * (letter case and every character as they are; no wildcard). A picked
 * entry is taken only while the entry at its place bears that name; else
 * the archive changed since it was listed, which the engine reports
 * (ENG_E_NO_MATCH), and a delete then deletes nothing. Picks are for
 * deleting, extracting and testing; an add refuses them.
 *
 * ZipFileSpec (112 bytes): 0 FileSpec; 8 EntryNumber; 12..111 reserved. */
typedef struct ZipFileSpec {
  const char* FileSpec;
  uint32_t EntryNumber;
  uint8_t Reserved[100];
} ZipFileSpec;

/* UnzipFileSpec (80 bytes): 0 FileSpec; 8 EntryNumber; 12..79 reserved. */
typedef struct UnzipFileSpec {
  const char* FileSpec;
  uint32_t EntryNumber;
  uint8_t Reserved[68];
} UnzipFileSpec;

/*
 * ZipRequest: add (AddModeFlag) or delete (DeleteFlag).
 *
 *   0   8  WindowHandle      unused by the engine
 *   8   8  Caller            passed back in every callback
 *   16  4  Version           ZIP_REQUEST_VERSION
 *   24  8  Callback          may be 0 (no reports, no cancel)
 *   32  4  TraceFlag
 *   40  8  PasswordText      at most 80 characters, or 0
 *   48  4  Reserved24
 *   52  4  EncryptFlag
 *   56  4  HiddenFilesFlag   include names that begin with "."
 *   60  4  Reserved36
 *   64  4  Reserved40
 *   68  4  NoDirEntriesFlag  0: also store folder entries
 *   72  4  Reserved48
 *   76  4  VerboseFlag
 *   80  4  AlwaysOnFlag
 *   84  4  Level             0 stores, 1..9 deflate
 *   88  4  Reserved64
 *   92  4  Reserved68
 *   96  4  NoDirNamesFlag    store bare file names
 *   100 2  RecurseFlag       16 bits
 *   102 2  Reserved78
 *   104 4  AddModeFlag
 *   108 4  ForceDosFlag
 *   112 4  MoveFlag
 *   116 4  DeleteFlag
 *   120 4  UpdateFlag
 *   124 4  FreshenFlag
 *   128 4  Reserved104
 *   132 4  ZipTimeFlag
 *   136 8  Reserved112
 *   144 4  SpecCount
 *   152 8  ArchiveName
 *   new layout (256 bytes):
 *   160 8  TempDirText       folder for the new archive, or 0
 *   168 4  Reserved132
 *   172 4  Reserved136
 *   176 8  FileSpecs         array of SpecCount ZipFileSpec
 *   184 4  BaseFolderFlag    non-zero: BaseFolderFd is given (engines of
 *                            ENGINE_BASE_FOLDER_VERSION and later)
 *   188 4  BaseFolderFd      an open descriptor (O_PATH or read-only) of
 *                            the folder relative specifications are read
 *                            from, the caller's for the call; without the
 *                            flag the process's current folder
 *   192 60 Reserved152
 *   252 4  Marker            7
 *   old layout (32944 bytes):
 *   160 4  Marker            7, followed by 4 zero bytes
 *   168 8*4097 Specs         inline specification pointers
 *
 * The engine reads the 8 bytes at 160: the value 7 (a marker followed by
 * zero padding, never a valid TempDirText address) means the old layout;
 * otherwise Marker at 252 must be 7.
 */
typedef struct ZipRequestHead {
  uintptr_t WindowHandle;
  void* Caller;
  int32_t Version;
  int32_t Pad20;
  EngineCallbackFn Callback;
  int32_t TraceFlag;
  int32_t Pad36;
  const char* PasswordText;
  int32_t Reserved24;
  int32_t EncryptFlag;
  int32_t HiddenFilesFlag;
  int32_t Reserved36;
  int32_t Reserved40;
  int32_t NoDirEntriesFlag;
  int32_t Reserved48;
  int32_t VerboseFlag;
  int32_t AlwaysOnFlag;
  int32_t Level;
  int32_t Reserved64;
  int32_t Reserved68;
  int32_t NoDirNamesFlag;
  uint16_t RecurseFlag;
  uint16_t Reserved78;
  int32_t AddModeFlag;
  int32_t ForceDosFlag;
  int32_t MoveFlag;
  int32_t DeleteFlag;
  int32_t UpdateFlag;
  int32_t FreshenFlag;
  int32_t Reserved104;
  int32_t ZipTimeFlag;
  uint8_t Reserved112[8];
  int32_t SpecCount;
  int32_t Pad148;
  const char* ArchiveName;
} ZipRequestHead;

typedef struct ZipRequest {
  ZipRequestHead h;
  const char* TempDirText;
  int32_t Reserved132;
  int32_t Reserved136;
  ZipFileSpec* FileSpecs;
  int32_t BaseFolderFlag;
  int32_t BaseFolderFd;
  uint8_t Reserved152[60];
  int32_t Marker;
} ZipRequest;

typedef struct ZipRequestOld {
  ZipRequestHead h;
  int32_t Marker;
  int32_t MarkerPad;
  const char* Specs[ENGINE_OLD_SPEC_SLOTS];
} ZipRequestOld;

/*
 * UnzipRequest: extract, or test (TestFlag).
 *
 *   0   8  WindowHandle
 *   8   8  Caller
 *   16  4  Version           UNZIP_REQUEST_VERSION
 *   24  8  Callback          may be 0
 *   32  4  TraceFlag
 *   36  4  Reserved20
 *   40  8  PasswordText
 *   48  4  TestFlag
 *   52  4  Reserved32
 *   56  4  Reserved36
 *   60  4  AlwaysOnFlag
 *   64  4  VerboseFlag
 *   68  4  UpdateFlag
 *   72  4  FreshenFlag
 *   76  4  DirNamesFlag
 *   80  4  OverwriteFlag
 *   84  4  SpecCount         0 takes every entry
 *   88  8  ArchiveName
 *   new layout (176 bytes):
 *   96  8  FileSpecs         array of SpecCount UnzipFileSpec
 *   104 4  BaseFolderFlag    non-zero: BaseFolderFd is given (engines of
 *                            ENGINE_BASE_FOLDER_VERSION and later)
 *   108 4  BaseFolderFd      an open descriptor (O_PATH or read-only) of
 *                            the folder entries are extracted beneath, the
 *                            caller's for the call; without the flag the
 *                            process's current folder
 *   112 60 Reserved84
 *   172 4  Marker            7
 *   old layout (32880 bytes):
 *   96  4  Marker            7, followed by 4 zero bytes
 *   104 8*4097 Specs
 *
 * As for ZipRequest, 8 bytes at 96 holding 7 mean the old layout.
 */
typedef struct UnzipRequestHead {
  uintptr_t WindowHandle;
  void* Caller;
  int32_t Version;
  int32_t Pad20;
  EngineCallbackFn Callback;
  int32_t TraceFlag;
  int32_t Reserved20;
  const char* PasswordText;
  int32_t TestFlag;
  int32_t Reserved32;
  int32_t Reserved36;
  int32_t AlwaysOnFlag;
  int32_t VerboseFlag;
  int32_t UpdateFlag;
  int32_t FreshenFlag;
  int32_t DirNamesFlag;
  int32_t OverwriteFlag;
  int32_t SpecCount;
  const char* ArchiveName;
} UnzipRequestHead;

typedef struct UnzipRequest {
  UnzipRequestHead h;
  UnzipFileSpec* FileSpecs;
  int32_t BaseFolderFlag;
  int32_t BaseFolderFd;
  uint8_t Reserved84[60];
  int32_t Marker;
} UnzipRequest;

typedef struct UnzipRequestOld {
  UnzipRequestHead h;
  int32_t Marker;
  int32_t MarkerPad;
  const char* Specs[ENGINE_OLD_SPEC_SLOTS];
} UnzipRequestOld;

/* Entry points. A request of either layout is passed by address; the
 * result is the number of files added, replaced, deleted, extracted or
 * tested without error, 0 when nothing was done (cancel, failure). */
typedef int32_t (*ZipEngExecFn)(void* request);
typedef int32_t (*GetZipEngVersionFn)(void);
typedef int32_t (*UnzEngExecFn)(void* request);
typedef int32_t (*GetUnzEngVersionFn)(void);

#ifdef __cplusplus
}
#define ENGINE_ABI_ASSERT(c, m) static_assert(c, m)
#else
#define ENGINE_ABI_ASSERT(c, m) _Static_assert(c, m)
#endif

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
ENGINE_ABI_ASSERT(offsetof(EngineCallbackRecord, Caller) == 8, "callback Caller");
ENGINE_ABI_ASSERT(offsetof(EngineCallbackRecord, SizeValue64) == 16, "callback SizeValue64");
ENGINE_ABI_ASSERT(offsetof(EngineCallbackRecord, ActionCode) == 24, "callback ActionCode");
ENGINE_ABI_ASSERT(offsetof(EngineCallbackRecord, ErrorCode) == 28, "callback ErrorCode");
ENGINE_ABI_ASSERT(offsetof(EngineCallbackRecord, SizeValue) == 32, "callback SizeValue");
ENGINE_ABI_ASSERT(offsetof(EngineCallbackRecord, MessageText) == 36, "callback MessageText");
ENGINE_ABI_ASSERT(sizeof(EngineCallbackRecord) == 552, "callback size");

ENGINE_ABI_ASSERT(sizeof(ZipFileSpec) == 112, "ZipFileSpec size");
ENGINE_ABI_ASSERT(sizeof(UnzipFileSpec) == 80, "UnzipFileSpec size");
ENGINE_ABI_ASSERT(offsetof(ZipFileSpec, EntryNumber) == 8, "ZipFileSpec EntryNumber");
ENGINE_ABI_ASSERT(offsetof(UnzipFileSpec, EntryNumber) == 8, "UnzipFileSpec EntryNumber");

ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, Caller) == 8, "zip Caller");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, Version) == 16, "zip Version");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, Callback) == 24, "zip Callback");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, TraceFlag) == 32, "zip TraceFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, PasswordText) == 40, "zip PasswordText");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, EncryptFlag) == 52, "zip EncryptFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, HiddenFilesFlag) == 56, "zip HiddenFilesFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, NoDirEntriesFlag) == 68, "zip NoDirEntriesFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, VerboseFlag) == 76, "zip VerboseFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, AlwaysOnFlag) == 80, "zip AlwaysOnFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, Level) == 84, "zip Level");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, NoDirNamesFlag) == 96, "zip NoDirNamesFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, RecurseFlag) == 100, "zip RecurseFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, AddModeFlag) == 104, "zip AddModeFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, ForceDosFlag) == 108, "zip ForceDosFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, MoveFlag) == 112, "zip MoveFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, DeleteFlag) == 116, "zip DeleteFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, UpdateFlag) == 120, "zip UpdateFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, FreshenFlag) == 124, "zip FreshenFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, ZipTimeFlag) == 132, "zip ZipTimeFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, SpecCount) == 144, "zip SpecCount");
ENGINE_ABI_ASSERT(offsetof(ZipRequestHead, ArchiveName) == 152, "zip ArchiveName");
ENGINE_ABI_ASSERT(sizeof(ZipRequestHead) == 160, "zip head size");
ENGINE_ABI_ASSERT(offsetof(ZipRequest, TempDirText) == 160, "zip TempDirText");
ENGINE_ABI_ASSERT(offsetof(ZipRequest, FileSpecs) == 176, "zip FileSpecs");
ENGINE_ABI_ASSERT(offsetof(ZipRequest, BaseFolderFlag) == 184, "zip BaseFolderFlag");
ENGINE_ABI_ASSERT(offsetof(ZipRequest, BaseFolderFd) == 188, "zip BaseFolderFd");
ENGINE_ABI_ASSERT(offsetof(ZipRequest, Marker) == 252, "zip Marker");
ENGINE_ABI_ASSERT(sizeof(ZipRequest) == 256, "zip request size");
ENGINE_ABI_ASSERT(offsetof(ZipRequestOld, Marker) == 160, "zip old Marker");
ENGINE_ABI_ASSERT(offsetof(ZipRequestOld, Specs) == 168, "zip old Specs");
ENGINE_ABI_ASSERT(sizeof(ZipRequestOld) == 168 + 8 * ENGINE_OLD_SPEC_SLOTS, "zip old size");

ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, Caller) == 8, "unzip Caller");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, Version) == 16, "unzip Version");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, Callback) == 24, "unzip Callback");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, TraceFlag) == 32, "unzip TraceFlag");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, PasswordText) == 40, "unzip PasswordText");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, TestFlag) == 48, "unzip TestFlag");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, AlwaysOnFlag) == 60, "unzip AlwaysOnFlag");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, VerboseFlag) == 64, "unzip VerboseFlag");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, UpdateFlag) == 68, "unzip UpdateFlag");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, FreshenFlag) == 72, "unzip FreshenFlag");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, DirNamesFlag) == 76, "unzip DirNamesFlag");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, OverwriteFlag) == 80, "unzip OverwriteFlag");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, SpecCount) == 84, "unzip SpecCount");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestHead, ArchiveName) == 88, "unzip ArchiveName");
ENGINE_ABI_ASSERT(sizeof(UnzipRequestHead) == 96, "unzip head size");
ENGINE_ABI_ASSERT(offsetof(UnzipRequest, FileSpecs) == 96, "unzip FileSpecs");
ENGINE_ABI_ASSERT(offsetof(UnzipRequest, BaseFolderFlag) == 104, "unzip BaseFolderFlag");
ENGINE_ABI_ASSERT(offsetof(UnzipRequest, BaseFolderFd) == 108, "unzip BaseFolderFd");
ENGINE_ABI_ASSERT(offsetof(UnzipRequest, Marker) == 172, "unzip Marker");
ENGINE_ABI_ASSERT(sizeof(UnzipRequest) == 176, "unzip request size");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestOld, Marker) == 96, "unzip old Marker");
ENGINE_ABI_ASSERT(offsetof(UnzipRequestOld, Specs) == 104, "unzip old Specs");
ENGINE_ABI_ASSERT(sizeof(UnzipRequestOld) == 104 + 8 * ENGINE_OLD_SPEC_SLOTS, "unzip old size");
#endif

#undef ENGINE_ABI_ASSERT

#endif
