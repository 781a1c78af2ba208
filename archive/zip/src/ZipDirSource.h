#pragma once
// The central directory as the component's readers see it: the bytes of
// InHandle, going on at the next volume of a spanned set on a short
// header, read by the one record reader (zipdir) and its refusals in the
// component's messages.
#include "ZipArchiverImpl.h"

#include "zipdir/ZipDir.h"

namespace zip {

class VolumeSource : public zipdir::StreamSource {
public:
  VolumeSource(TZipArchiver::Impl& z, int lastDisk) : z_(z), lastDisk_(lastDisk) {}
  bool NextVolume() override {
    if (z_.DiskNr >= lastDisk_) return false;
    z_.OpenVolume(z_.DiskNr + 1);
    Drop();
    return true;
  }

protected:
  size_t Fill(void* buf, size_t n) override { return z_.InHandle.Read(buf, n); }

private:
  TZipArchiver::Impl& z_;
  int lastDisk_;
};

// The message of a record the reader refused.
inline int DirErrorMessage(zipdir::DirError e) {
  switch (e) {
    case zipdir::DirError::HeaderRead: return msg::CentralHeaderReadError;
    case zipdir::DirError::Signature: return msg::CentralSignatureWrong;
    case zipdir::DirError::Zip64: return msg::Zip64NotSupported;
    case zipdir::DirError::NameRead: return msg::CentralNameReadError;
    case zipdir::DirError::ExtraRead: return msg::SeekError;
    case zipdir::DirError::CommentRead: return msg::FileCommentReadError;
    case zipdir::DirError::None: break;
  }
  return 0;
}

// Reads the next record into c; raises the refusal's message.
inline void ReadRecordOrFail(zipdir::Source& in, zipdir::CentralRecord& c) {
  const zipdir::DirError e = zipdir::ReadCentralRecord(in, c);
  if (e != zipdir::DirError::None) throw EZipArchiver::CreateWithId(DirErrorMessage(e), true);
}

// The compressed size a local header gives, which must be the directory's:
// 0 (the sizes follow the data) and the 64-bit mark (they stand in its
// extra field) take the directory's.
inline uint32_t LocalCompressedSize(const uint8_t* local, uint32_t central) {
  const uint32_t csize = zipdir::layout::Get32(local + 18);
  if (csize == 0 || csize == 0xFFFFFFFFu) return central;
  if (csize != central) throw EZipArchiver::CreateWithId(msg::SizeMismatch, true);
  return csize;
}

}  // namespace zip
