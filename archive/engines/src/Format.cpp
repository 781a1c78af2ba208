#include "Format.h"

#include <engines/EngineAbi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <zlib.h>

namespace eng {

namespace {

const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The name from the Unicode path extra field (0x7075) when it belongs to
// this raw name.
bool UnicodePathExtra(std::string_view extra, std::string_view raw, std::string& out) {
    size_t i = 0;
    while (i + 4 <= extra.size()) {
        auto p = reinterpret_cast<const unsigned char*>(extra.data() + i);
        uint16_t id = Get16(p), len = Get16(p + 2);
        if (i + 4 + len > extra.size()) break;
        if (id == 0x7075 && len >= 5 && p[4] == 1) {
            uint32_t crc = Get32(p + 5);
            uint32_t rawCrc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(raw.data()), uInt(raw.size())));
            std::string_view name(extra.data() + i + 9, len - 5);
            if (crc == rawCrc && IsValidUtf8(name) && !name.empty()) {
                out.assign(name);
                return true;
            }
        }
        i += 4 + size_t(len);
    }
    return false;
}

}  // namespace

bool CentralEntry::IsDir() const {
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return true;
    uint8_t host = Host();
    if (host == 3 && ((extAttr >> 16) & 0170000) == 0040000) return true;
    return (extAttr & 0x10) && usize == 0 && host != 3;
}

bool CentralEntry::IsSymlink() const {
    return Host() == 3 && ((extAttr >> 16) & 0170000) == 0120000;
}

bool ReadAt(int fd, void* buf, size_t n, uint64_t pos) {
    auto p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t r = pread(fd, p, n, off_t(pos));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
        pos += uint64_t(r);
    }
    return true;
}

bool WriteAll(int fd, const void* buf, size_t n) {
    auto p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t r = write(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool WriteAt(int fd, const void* buf, size_t n, uint64_t pos) {
    auto p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t r = pwrite(fd, p, n, off_t(pos));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
        pos += uint64_t(r);
    }
    return true;
}

bool ReadArchive(int fd, ArchiveInfo& info, int& error, std::string& text) {
    info = ArchiveInfo{};
    off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0) {
        error = ENG_E_OPEN_ARCHIVE;
        text = std::string("cannot read the archive: ") + strerror(errno);
        return false;
    }
    info.fileSize = uint64_t(size);
    if (info.fileSize < kEndSize) {
        error = ENG_E_FORMAT;
        text = "not a ZIP archive (no end of central directory)";
        return false;
    }
    size_t tail = size_t(std::min<uint64_t>(info.fileSize, 65535 + kEndSize));
    std::string buf(tail, '\0');
    if (!ReadAt(fd, buf.data(), tail, info.fileSize - tail)) {
        error = ENG_E_OPEN_ARCHIVE;
        text = "cannot read the end of the archive";
        return false;
    }
    auto b = reinterpret_cast<const unsigned char*>(buf.data());
    // The end record nearest the end of the file whose central directory
    // fits in front of it.
    bool found = false;
    for (size_t i = tail - kEndSize + 1; i-- > 0;) {
        if (Get32(b + i) != kEndSig) continue;
        uint64_t pos = info.fileSize - tail + i;
        uint16_t thisDisk = Get16(b + i + 4), cdDisk = Get16(b + i + 6);
        uint16_t onDisk = Get16(b + i + 8), total = Get16(b + i + 10);
        uint32_t cdSize = Get32(b + i + 12), cdOffset = Get32(b + i + 16);
        uint16_t commentLen = Get16(b + i + 20);
        if (cdSize > pos) continue;
        if (i >= 20 && Get32(b + i - 20) == kZip64LocatorSig) {
            error = ENG_E_TOO_LARGE;
            text = "ZIP64 archives are not supported";
            return false;
        }
        if (thisDisk != 0 || cdDisk != 0 || onDisk != total) {
            error = ENG_E_FORMAT;
            text = "this archive is part of a spanned set; join the set first";
            return false;
        }
        if (total == 0xFFFF || cdOffset == 0xFFFFFFFFu) {
            error = ENG_E_TOO_LARGE;
            text = "ZIP64 archives are not supported";
            return false;
        }
        info.endPos = pos;
        info.cdSize = cdSize;
        info.cdStart = pos - cdSize;
        info.shift = int64_t(info.cdStart) - int64_t(cdOffset);
        size_t avail = tail - i - kEndSize;
        info.comment.assign(buf.data() + i + kEndSize, std::min<size_t>(avail, commentLen));
        // A directory that stands where the record says, with data between
        // it and the end record, keeps the stored offsets.
        if (info.shift != 0 && uint64_t(cdOffset) + cdSize <= pos) {
            unsigned char sig[4];
            if (cdSize > 0 && ReadAt(fd, sig, 4, cdOffset) && Get32(sig) == kCentralSig) {
                unsigned char sig2[4];
                if (!(ReadAt(fd, sig2, 4, info.cdStart) && Get32(sig2) == kCentralSig)) {
                    info.cdStart = cdOffset;
                    info.shift = 0;
                }
            }
        }
        found = true;
        (void)total;
        break;
    }
    if (!found) {
        error = ENG_E_FORMAT;
        text = "not a ZIP archive (no end of central directory)";
        return false;
    }
    if (info.shift < 0) {
        error = ENG_E_FORMAT;
        text = "the central directory lies outside the archive";
        return false;
    }
    std::string cd(size_t(info.cdSize), '\0');
    if (info.cdSize > 0 && !ReadAt(fd, cd.data(), cd.size(), info.cdStart)) {
        error = ENG_E_FORMAT;
        text = "cannot read the central directory";
        return false;
    }
    auto c = reinterpret_cast<const unsigned char*>(cd.data());
    size_t p = 0;
    info.entries.reserve(size_t(std::min<uint64_t>(info.cdSize / kCentralHeaderSize, 65535)));
    info.dataStart = info.cdStart;
    while (p + kCentralHeaderSize <= cd.size()) {
        if (Get32(c + p) != kCentralSig) break;
        CentralEntry e;
        e.madeBy = Get16(c + p + 4);
        e.needed = Get16(c + p + 6);
        e.flags = Get16(c + p + 8);
        e.method = Get16(c + p + 10);
        e.dosTime = Get32(c + p + 12);
        e.crc = Get32(c + p + 16);
        e.csize = Get32(c + p + 20);
        e.usize = Get32(c + p + 24);
        size_t n = Get16(c + p + 28), m = Get16(c + p + 30), k = Get16(c + p + 32);
        e.diskStart = Get16(c + p + 34);
        e.intAttr = Get16(c + p + 36);
        e.extAttr = Get32(c + p + 38);
        e.storedOffset = Get32(c + p + 42);
        size_t len = kCentralHeaderSize + n + m + k;
        if (p + len > cd.size()) {
            error = ENG_E_FORMAT;
            text = "a central header runs past the directory";
            return false;
        }
        if (e.csize == 0xFFFFFFFFu || e.usize == 0xFFFFFFFFu || e.storedOffset == 0xFFFFFFFFu) {
            error = ENG_E_TOO_LARGE;
            text = "ZIP64 entries are not supported";
            return false;
        }
        e.rawName.assign(cd.data() + p + kCentralHeaderSize, n);
        std::string_view extra(cd.data() + p + kCentralHeaderSize + n, m);
        if ((e.flags & 0x800) && IsValidUtf8(e.rawName)) {
            e.name = e.rawName;
        } else if (UnicodePathExtra(extra, e.rawName, e.name)) {
        } else if (e.Host() == 3 && IsValidUtf8(e.rawName)) {
            e.name = e.rawName;
        } else {
            e.name = Cp437ToUtf8(e.rawName);
        }
        e.localPos = uint64_t(int64_t(e.storedOffset) + info.shift);
        e.cdPos = info.cdStart + p;
        e.cdLen = uint32_t(len);
        if (e.localPos < info.dataStart) info.dataStart = e.localPos;
        info.entries.push_back(std::move(e));
        p += len;
    }
    return true;
}

bool LocateData(int fd, const ArchiveInfo& info, const CentralEntry& e, uint64_t& dataPos,
                std::string& text) {
    unsigned char h[kLocalHeaderSize];
    if (e.localPos + kLocalHeaderSize > info.fileSize || !ReadAt(fd, h, sizeof h, e.localPos) ||
        Get32(h) != kLocalSig) {
        text = "local header missing or damaged";
        return false;
    }
    dataPos = e.localPos + kLocalHeaderSize + Get16(h + 26) + Get16(h + 28);
    if (dataPos + e.csize > info.fileSize) {
        text = "entry data runs past the end of the archive";
        return false;
    }
    return true;
}

uint32_t ToDosTime(int64_t unixTime) {
    time_t t = time_t(unixTime + (unixTime & 1));
    struct tm tm {};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01
    if (tm.tm_year > 207) tm.tm_year = 207;
    uint32_t date = uint32_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    uint32_t tod = uint32_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return (date << 16) | tod;
}

int64_t FromDosTime(uint32_t dos) {
    struct tm tm {};
    uint32_t date = dos >> 16, tod = dos & 0xFFFF;
    tm.tm_year = int((date >> 9) & 0x7F) + 80;
    tm.tm_mon = int((date >> 5) & 0x0F) - 1;
    tm.tm_mday = int(date & 0x1F);
    tm.tm_hour = int((tod >> 11) & 0x1F);
    tm.tm_min = int((tod >> 5) & 0x3F);
    tm.tm_sec = int((tod & 0x1F) * 2);
    tm.tm_isdst = -1;
    if (tm.tm_mon < 0) tm.tm_mon = 0;
    if (tm.tm_mday == 0) tm.tm_mday = 1;
    return int64_t(mktime(&tm));
}

std::string Cp437ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char ch : s) {
        if (ch < 0x80) out.push_back(char(ch));
        else AppendUtf8(out, kCp437High[ch - 0x80]);
    }
    return out;
}

bool IsAscii(std::string_view s) {
    for (unsigned char ch : s)
        if (ch >= 0x80) return false;
    return true;
}

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = uint8_t(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        if (len == 2 && c < 0xC2) return false;
        for (size_t j = 1; j < len; ++j)
            if ((uint8_t(s[i + j]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

uint32_t CrcCombine(uint32_t a, uint32_t b, uint64_t lenB) {
    return uint32_t(crc32_combine64(a, b, z_off64_t(lenB)));
}

}  // namespace eng
