/*
 * Opens a .par parameter file or a .scp scope file (or an .ecd file for E-CAM use), reads it whole
 * into memory and parses its header, for some scope forms also the samples, into the fields of
 * CFileObj. Open and OpenEcamFile both run OpenFile, which clears old state through Reset, checks
 * the extension, then lets the file code and version pick the parser. The parsers move a Reader
 * forward field by field; each turns a KivoError into gLastError plus false, and OpenFile wraps
 * that text again. bOpen becomes true last, so after a failed open the fields may be partly
 * filled. ReadModelInfo depends on an earlier successful open and loads the file anew, because its
 * bytes are not kept.
 */
#include "params/FileObj.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>
#include <fstream>

#include "params/ByteReader.h"
#include "platform/file/LargeBuffer.h"
#include "shell/Globals.h"
#include "shell/Routines.h"

namespace kivo {

// The cursor over the bytes of one file, with the text fields of the .scp
// and .par headers.
// The file's bytes as read: a buffer of the file's size, filled by the read
// itself (no zero fill first).
struct CFileObjBytes {
    // Has no null state after a successful ReadWholeFile: even an empty file gets a one-byte
    // array.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};
// Owns the bytes and the cursor together. CFileObjBytes must stay the first base: bases are
// initialised in the order listed here, and the cursor is built from the pointer and size that the
// first base already holds. Pointers got from Take point into this buffer and die with the Reader.
class CFileObj::Reader : private CFileObjBytes, public CByteReader {
public:
    // The names bytes and size mean the members of the first base here, not those of the parameter
    // b, whose pointer has just been moved away.
    explicit Reader(CFileObjBytes b) : CFileObjBytes{std::move(b)}, CByteReader(bytes.get(), size) {}

    // A text field: u16 length L, L bytes, padding to 16 * (floor((L + 2) / 16) + 1).
    std::string Text(const std::string& lenText, const std::string& bodyText, const std::string& padText) {
        // With L = 5 the field takes 2 + 5 = 7 bytes and 9 are skipped to reach 16. With L = 14
        // the 16 bytes are already full, yet the rule still adds a whole block, so 16 more are
        // skipped.
        const std::uint16_t len = U16(lenText);
        const std::uint8_t* p = Take(len, bodyText);
        // The length is passed explicitly, so a zero byte inside the text does not cut it short.
        std::string s(reinterpret_cast<const char*>(p), len);
        Skip(Padded(std::uint64_t{len} + 2) - (std::uint64_t{len} + 2), padText);
        return s;
    }
};

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can be.
std::string ToLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Num(std::uint64_t v) { return std::to_string(v); }

// Reads a whole data file of at most kMaxDataFileSize bytes with plain
// reads into a buffer of its size; false when it cannot be read whole.
bool ReadWholeFile(const std::string& name, CFileObjBytes& out) {
    // Every path after a successful open runs through the single close at the end, which is why
    // failures below only clear ok instead of returning.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The size limit is tested before anything is allocated, so an oversized file costs no memory.
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<std::uint64_t>(st.st_size) <= kMaxDataFileSize;
    if (ok) {
        out.size = static_cast<std::size_t>(st.st_size);
        // A plain new[] of bytes leaves them uninitialised, and nothrow turns a lack of memory
        // into false rather than an exception. Size 0 still asks for one byte, so the null test
        // below means only that the allocation failed.
        out.bytes.reset(new (std::nothrow) std::uint8_t[out.size > 0 ? out.size : 1]);
        ok = out.bytes != nullptr;
        if (ok) AdviseLargeBuffer(out.bytes.get(), out.size);
        std::size_t got = 0;
        // One read may return fewer bytes than asked for, so the loop goes on from got until the
        // size seen by fstat is reached. Bytes appended to the file after that are ignored.
        while (ok && got < out.size) {
            const ssize_t n = ::read(fd, out.bytes.get() + got, out.size - got);
            // A signal that interrupts the call before any data arrives is no failure; the same
            // read is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;  // an error, or the file got shorter meanwhile
            else got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    // On false, out may already carry a size with missing or incomplete bytes, so callers must
    // drop it.
    return ok;
}

// Decodes into the array a chunk at a time through a small buffer that stays
// in the cache, so each array is written once (no zero fill first) and the
// decoding loops are plain loops the compiler turns into vector code:
// little-endian 32-bit words, and the bits of a mark block.
struct Le32 {
    // Values first .. first + n - 1 from their bytes.
    void operator()(const std::uint8_t* p, std::uint64_t first, std::size_t n, std::int32_t* out) const {
        // Each value takes four bytes, so value number first starts at byte 4 * first.
        const std::uint8_t* q = p + 4 * first;
        // On a little-endian machine the file's layout equals the memory layout and a copy is
        // enough. Elsewhere each word is put together from its bytes: 01 02 00 00 gives 1 + 2 *
        // 256 = 513.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, q, 4 * n);
        } else {
            for (std::size_t i = 0; i < n; ++i, q += 4)
                out[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(q[0]) |
                                                   static_cast<std::uint32_t>(q[1]) << 8 |
                                                   static_cast<std::uint32_t>(q[2]) << 16 |
                                                   static_cast<std::uint32_t>(q[3]) << 24);
        }
    }
};
// Expands packed marks to one byte each, 0 or 1, with the lowest bit of a byte first: 0x05 becomes
// 1, 0, 1, 0, 0, 0, 0, 0.
struct MarkBit {
    // Marks first .. first + n - 1 (first a multiple of 8) from their bits.
    void operator()(const std::uint8_t* p, std::uint64_t first, std::size_t n, std::uint8_t* out) const {
        // The division is exact only because first is a multiple of 8; otherwise the marks would
        // start at the wrong bit.
        const std::uint8_t* q = p + first / 8;
        const std::size_t whole = n / 8;
        for (std::size_t j = 0; j < whole; ++j)
            for (unsigned b = 0; b < 8; ++b) out[8 * j + b] = static_cast<std::uint8_t>((q[j] >> b) & 1u);
        // The last n % 8 marks come from a partly used byte. With n = 10 one whole byte is
        // expanded above, and marks 8 and 9 are bits 0 and 1 of q[1].
        for (std::size_t i = 8 * whole; i < n; ++i) out[i] = static_cast<std::uint8_t>((q[i / 8] >> (i % 8)) & 1u);
    }
};
// Replaces out with n decoded values. The caller must have made sure that p covers all of them: 4
// * n bytes for Le32, (n + 7) / 8 bytes for MarkBit.
template <class T, class Decode>
void AssignDecoded(std::vector<T>& out, const std::uint8_t* p, std::uint64_t n) {
    // MarkBit needs every chunk to start on a byte boundary, so a changed chunk size must remain a
    // multiple of 8. The chunk lies on the stack, 16 KB for 32-bit values.
    constexpr std::size_t kChunk = 4096;  // a multiple of 8
    out.clear();
    // Reserving the full count keeps the inserts below from ever moving the array, so the address
    // given to AdviseLargeBuffer stays the right one.
    out.reserve(static_cast<std::size_t>(n));
    AdviseLargeBuffer(out.data(), static_cast<std::size_t>(n) * sizeof(T));
    T chunk[kChunk];
    for (std::uint64_t first = 0; first < n; first += kChunk) {
        // The last chunk holds what is left: n = 10000 is decoded as 4096, 4096 and 1808 values.
        const auto m = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, n - first));
        Decode{}(p, first, m, chunk);
        out.insert(out.end(), chunk, chunk + m);
    }
}

}  // namespace

CFileObj::CFileObj() = default;

// The result of Open cannot be returned from here; a failure shows as bOpen false with the reason
// in gLastError.
CFileObj::CFileObj(const std::string& fileName) { Open(fileName); }

CFileObj::~CFileObj() {
    // Reset copies strings and so can throw. An exception that left the destructor would end the
    // program, hence it is logged here instead.
    try {
        Reset();
    } catch (const std::exception& e) {
        Log(std::string("CFileObj::~CFileObj() : ") + e.what());
    } catch (...) {
        Log("CFileObj::~CFileObj() : unknown failure");
    }
}

// Returns the object to the state of no file. A new result field of the class has to be cleared
// here too, or its value from an earlier file would survive the next open, since a parser sets
// only the fields its own form contains.
void CFileObj::Reset() {
    const std::string name = asFileName;
    const std::string desc = asFormatDesc;
    // Drop every result of an earlier file, keeping nothing but the texts
    // that the opening sets itself.
    bOpen = false;
    nFileCode = nFileVer = 0;
    nMainHeaderFlag = 0;
    nDeviceType = 0;
    nSubType = 0;
    nSubFlag = 0;
    nSubHeaderLen = 0;
    nCfgVer = nParaVer = 0;
    nVisibleGrp = nHiddenGrp = nSemiHiddenGrp = 0;
    GrpCap.clear();
    nSecNo = 0;
    SecID.clear();
    SecAddr.clear();
    nSubHeaderTotalLen = 0;
    nAxisNo = 0;
    nMachineType = 0;
    nScpSubFlag = nScpSubHeaderLen = 0;
    nChNo = 0;
    nTrigType = 0;
    nTrigLevel = 0;
    nDataNo = 0;
    nCatchFreq = nCatchPoints = 0;
    std::fill(std::begin(ScpSec), std::end(ScpSec), std::uint16_t{0});
    asTitle.clear();
    ChItems.clear();
    Data.clear();
    TimeStamp.clear();
    BoolMark.clear();
    // OpenFile sets these two texts before it calls Reset and needs them afterwards, the name for
    // ReadModelInfo and the description for failure messages.
    asFileName = name;
    asFormatDesc = desc;
}

bool CFileObj::Open(const std::string& fileName) { return OpenFile(fileName, false); }

// With ecamOnly set, .ecd is accepted besides .par and .scp, and only the file code and version
// are read. No parser runs, so the other header fields keep their cleared values and the file code
// is not checked.
bool CFileObj::OpenEcamFile(const std::string& fileName) { return OpenFile(fileName, true); }

bool CFileObj::OpenFile(const std::string& fileName, bool ecamOnly) {
    asFormatDesc.clear();
    asFileName = fileName;
    Reset();
    try {
        // A directory can pass the access test, so it is refused separately. An exception thrown
        // by is_directory itself ends in the handler below like any other failure.
        if (::access(fileName.c_str(), R_OK) != 0 || std::filesystem::is_directory(fileName))
            throw KivoError("Can't access File");

        // Lower case makes ".PAR" and ".par" the same.
        const std::string ext = ToLower(std::filesystem::path(fileName).extension().string());
        if (ext == ".par") {
            asFormatDesc = "Parameter File of PAR Format";
        } else if (ext == ".scp") {
            asFormatDesc = "Scope File of SCP Format";
        } else if (ecamOnly && ext == ".ecd") {
            asFormatDesc = "E-CAM File of ECD Format";
        } else {
            // These types are refused as well; the description only makes the failure text
            // readable. An extension not listed, such as ".docx", stands for itself.
            if (ext == ".doc")
                asFormatDesc = "Word File";
            else if (ext == ".xls")
                asFormatDesc = "Excel File";
            else if (ext == ".txt")
                asFormatDesc = "Text File";
            else
                asFormatDesc = ext;
            throw KivoError("Don't support this file format!");
        }

        CFileObjBytes bytes;
        if (!ReadWholeFile(fileName, bytes)) throw KivoError("Open " + asFormatDesc + " Failed !");
        Reader r(std::move(bytes));

        // These two words use up the first four bytes, so every parser starts at offset 4.
        nFileCode = r.U16("Read FILE CODE Failed !");
        nFileVer = r.U16("Read File Version ID Read Failed !");

        if (!ecamOnly) {
            // The file code alone decides the parser. The extension has served only as a filter
            // and for the description, so a .scp name with a parameter code is read as a parameter
            // file.
            switch (nFileCode) {
            case kFileCodePar2319:
            case kFileCodePar231A:
            case kFileCodePar:
                // The parser has left its reason in gLastError. Throwing it again lets the handler
                // below read that text before it overwrites gLastError with the wrapped message.
                if (!ReadParHeader(r)) throw KivoError(gLastError.get());
                break;
            case kFileCodeScp6527:
            case kFileCodeScp6528:
            case kFileCodeScp6529:
            case kFileCodeScp:
                if (!ReadScpFile(r)) throw KivoError(gLastError.get());
                break;
            default: throw KivoError("Unknown File Code");
            }
        }
        bOpen = true;
        return true;
    } catch (const std::exception& e) {
        // This handler takes std::exception, wider than the KivoError handlers of the parsers, so
        // a failed allocation inside a parser also ends here as a plain false.
        bOpen = false;
        gLastError = "Open " + asFormatDesc + " Failed!\n" + e.what() + "\nForm:" + fileName;
        return false;
    }
}

// The number of parameters over all groups, summed in 64 bits so that the file offsets computed
// from it do not wrap.
std::uint64_t CFileObj::SumGroupSizes() const {
    std::uint64_t n = 0;
    for (std::int32_t s : GrpCap) n += static_cast<std::uint64_t>(s);  // sizes are never negative
    return n;
}

// ---------------------------------------------------------------- .par ----

bool CFileObj::ReadParHeader(Reader& r) {
    // Tells five layouts apart by file code and version. The tests run from the specific to the
    // general: the legacy form at the end takes whatever version the earlier tests did not claim,
    // so a new version must be tested before it.
    const std::size_t stepStart = r.Pos();
    std::size_t pos = stepStart;
    // Each step notes where it began, for the position in the failure text.
    auto at = [&]() { pos = r.Pos(); };

    // One u32 group size per group; a negative or absurd size is damage.
    auto readCaps32 = [&](std::uint32_t groups) {
        // The count can reach 65535 + 65535, so it is kept in 32 bits. Sizes are appended as they
        // are read, which means a damaged count ends at the end of the file instead of reserving
        // memory up front.
        for (std::uint32_t i = 0; i < groups; ++i) {
            at();
            const std::uint32_t v = r.U32("Group Cap[] Read error !");
            // The comparison is unsigned: a negative size such as -1 appears as 4294967295 and
            // fails the same test as one that is too large.
            if (v > static_cast<std::uint32_t>(kMaxGroupSize)) throw KivoError("Group Cap[] Read error !");
            GrpCap.push_back(static_cast<std::int32_t>(v));
        }
    };

    nVisibleGrp = nHiddenGrp = nSemiHiddenGrp = 0;
    try {
        if (nFileCode == kFileCodePar2319) {
            // Form A: no header; the group structure starts at offset 4.
            at();
            nVisibleGrp = r.U16("Visible Group no. Read error !");
            at();
            nHiddenGrp = r.U16("Hidden Group no. Read error !");
            readCaps32(std::uint32_t{nVisibleGrp} + nHiddenGrp);
            at();
            // The sizes start at offset 8, so this word lies at 8 + 4 * groups, where the 16-bit
            // values begin: the version is read from the first parameter value. It also serves as
            // nCfgVer, as this form has no field for that.
            nParaVer = r.U16("Read Drive Ver of P0-00 error !");
            nCfgVer = nParaVer;
            nSubType = 0;
            // This form carries no device fields, so fixed values are filled in.
            nDeviceType = 0x30002;
            nSubFlag = 1;
            return true;
        }
        if (nFileCode == kFileCodePar && nFileVer == 0x1002) {
            // Form B: fixed sub-header at 128, group structure at 256.
            at();
            nMainHeaderFlag = r.U16("Read Main Header Flag error !");
            at();
            nDeviceType = r.U32("Read DeviceID error !");
            nSubType = r.U16("Read DeviceID error !");
            at();
            // The fields so far end at offset 12, and 12 + 116 = 128, the start of the sub-header.
            r.Skip(116, "Skip Header reserved blank error !");
            at();
            nSubFlag = r.U16("Read sub-header: sub-flag error !");
            at();
            nSubHeaderLen = r.U16("Read sub-header: sub-header total length error !");
            at();
            // Stored in 32 bits, but only the lower 16 are kept; the same holds for the next
            // version field.
            nCfgVer = static_cast<std::uint16_t>(r.U32("Read sub-header: Confg. Ver error !"));
            at();
            nParaVer = static_cast<std::uint16_t>(r.U32("Read sub-header: Para. Ver error !"));
            at();
            // The sub-header fields take 12 bytes, so this skip ends at 128 + 12 + 116 = 256. The
            // two group counts follow, and the sizes start at 260, the offset from which
            // ReadModelInfo reads them again.
            r.Skip(116, "Skip Header reserved blank error !");
            at();
            nVisibleGrp = r.U16("Visible Group no. Read error !");
            at();
            nHiddenGrp = r.U16("Hidden Group no. Read error !");
            readCaps32(std::uint32_t{nVisibleGrp} + nHiddenGrp);
            at();
            // The sub-header length counts from offset 128, not from the start of the file.
            r.SkipTo(128u + std::uint64_t{nSubHeaderLen}, "Skip Group Cap[]'s reserved blank error !");
            return true;
        }
        if (nFileCode == kFileCodePar && (nFileVer == 0x1003 || nFileVer == 0x1005)) {
            // Both versions share the section table and differ inside sections 1 and 2, where
            // formD adds the axis number and the semi-hidden groups.
            const bool formD = nFileVer == 0x1005;
            at();
            nMainHeaderFlag = r.U16("Read Main Header Flag error !");
            at();
            nDeviceType = r.U32("Read DeviceID error !");
            nSubType = r.U16("Read DeviceID error !");
            at();
            r.Skip(116, "Skip Header reserved blank error !");
            at();
            r.Skip(6, "Skip Section0 ID and Size blank error !");
            at();
            nSecNo = r.U16("Read Section Numbers error !");
            at();
            r.Skip(8, "Skip Section0 SecInf blank error !");
            // Each table entry takes 16 bytes: 2 for the ID, 4 for the start address and 10
            // unused. The whole table is stored before any section is visited, because the visits
            // move the cursor away from it.
            for (std::uint32_t k = 0; k < nSecNo; ++k) {
                at();
                const std::uint16_t id = r.U16("Read SectionN ID error !");
                at();
                const std::uint32_t start = r.U32("Read SectionN Addr error !");
                at();
                r.Skip(10, "Skip SectionN blank error !");
                SecID.push_back(id);
                SecAddr.push_back(start);
            }
            // Sections are visited in table order by absolute address, so they may lie anywhere in
            // the file.
            for (std::size_t k = 0; k < SecID.size(); ++k) {
                const std::string id = Num(SecID[k]);
                at();
                r.Seek(SecAddr[k], "Move to Section" + id + " Start Addr error !");
                at();
                const std::uint16_t readId = r.U16("Read Section" + id + " ID error !");
                at();
                const std::uint32_t size = r.U32("Read Section" + id + " Size error !");
                at();
                r.Skip(10, "Skip Section" + id + " SecInf blank error !");
                at();
                // A section repeats its ID at its start. A mismatch means that the table address
                // does not lead to that section, so nothing behind it is interpreted.
                if (readId != SecID[k]) throw KivoError("Section ID is not the same!");

                if (readId == 1) {
                    at();
                    nSubFlag = r.U32("Read sub-header: sub-flag error !");
                    // In this form the length comes from the section's own size field, cut to 16
                    // bits.
                    nSubHeaderLen = static_cast<std::uint16_t>(size);
                    at();
                    nSubHeaderTotalLen = r.U32("Read sub-header: sub-header total length error !");
                    at();
                    nCfgVer = static_cast<std::uint16_t>(r.U32("Read sub-header: Confg. Ver error !"));
                    at();
                    nParaVer = static_cast<std::uint16_t>(r.U32("Read sub-header: Para. Ver error !"));
                    // Both branches make the section body 128 bytes long: 16 + 2 + 110 with the
                    // axis number, 16 + 112 without it.
                    if (formD) {
                        at();
                        nAxisNo = r.U16("Read sub-header: Axis no. error !");
                        at();
                        r.Skip(110, "Skip Header reserved blank error !");
                    } else {
                        at();
                        r.Skip(112, "Skip Header reserved blank error !");
                    }
                } else if (readId == 2) {
                    // A second group section replaces the first.
                    GrpCap.clear();
                    nSemiHiddenGrp = 0;
                    at();
                    nVisibleGrp = r.U16("Read Visible Group no. Read error !");
                    at();
                    nHiddenGrp = r.U16("Read Hidden Group no. Read error !");
                    if (!formD) {
                        readCaps32(std::uint32_t{nVisibleGrp} + nHiddenGrp);
                    } else {
                        at();
                        nSemiHiddenGrp = r.U16("Read Semi-Hidden Group no. Read error !");
                        at();
                        r.Skip(10, "Skip Group No. reserved blank error !");
                        // The group entries here take 4 bytes, a 16-bit number and a signed 16-bit
                        // size, unlike the 32-bit sizes of the other forms, so readCaps32 cannot
                        // be used.
                        const std::uint32_t groups = std::uint32_t{nVisibleGrp} + nHiddenGrp + nSemiHiddenGrp;
                        for (std::uint32_t g = 0; g < groups; ++g) {
                            at();
                            r.U16("Group Cap[] Read error !");  // group number, not kept
                            const std::int16_t cap = r.S16("Group Cap[] Read error !");
                            if (cap < 0) throw KivoError("Group Cap[] Read error !");
                            GrpCap.push_back(cap);
                        }
                    }
                }
            }
            return true;
        }
        if (nFileCode == kFileCodePar231A || nFileCode == kFileCodePar) {
            // Form E, the legacy form.
            at();
            nDeviceType = r.U32("Read DeviceID error !");
            nSubType = r.U16("Read DeviceID error !");
            at();
            // The fields end at offset 10, and 10 + 118 = 128. The two sub-header words and the
            // skip of 124 then lead to the group counts at 256, as in form B.
            r.Skip(118, "Skip Header reserved blank error !");
            at();
            nSubFlag = r.U16("Read DeviceID error !");
            at();
            nSubHeaderLen = r.U16("Read sub-header: sub-header total length error !");
            at();
            r.Skip(124, "Skip Header reserved blank error !");
            at();
            nVisibleGrp = r.U16("Visible Group no. Read error !");
            at();
            nHiddenGrp = r.U16("Hidden Group no. Read error !");
            readCaps32(std::uint32_t{nVisibleGrp} + nHiddenGrp);
            at();
            r.SkipTo(128u + std::uint64_t{nSubHeaderLen}, "Skip Group Cap[]'s reserved blank error !");
            at();
            // The cursor stands at 128 + nSubHeaderLen, where the values begin, so this is the
            // first parameter value.
            nParaVer = r.U16("Read Drive Ver of P0-00 error !");
            // Bit 0 of the sub-flag tells whether the file holds a configuration version; 0xFFFF
            // marks its absence.
            if ((nSubFlag & 1u) == 0) {
                nCfgVer = 0xFFFF;
            } else {
                const std::uint64_t n = SumGroupSizes();
                at();
                // The address is 52 bytes into the block behind the padded values, the block that
                // ReadModelInfo copies. With nSubHeaderLen = 256 and n = 100 the 200 value bytes
                // are padded to 208, giving 180 + 256 + 208 = 644.
                r.Seek(180u + std::uint64_t{nSubHeaderLen} + Padded(2 * n),
                       "Skip Group Cap[]'s reserved blank error !");
                at();
                nCfgVer = r.U16("Read Config. Ver of error !");
            }
            return true;
        }
        gLastError = "Unknown Parameter File Type!";
        return false;
    } catch (const KivoError& e) {
        // pos is the start of the step that failed, as noted by at(), not the place where the
        // cursor stopped.
        gLastError = "Open Parameter File Error! \n  ftell=" + Num(pos) + e.what();
        return false;
    }
}

// ---------------------------------------------------------------- .scp ----

bool CFileObj::ReadScpFile(Reader& r) {
    // These two codes share their layouts and are told apart by version only. The remaining
    // accepted code is read below without a version test and yields the header and channel list
    // but no samples.
    if (nFileCode == kFileCodeScp6529 || nFileCode == kFileCodeScp) {
        if (nFileVer == 0x1001) return ReadScpV1001(r);
        if (nFileVer == 0x1002) return ReadScpV1002(r);
        gLastError = "Unknown Scope File Type!";
        return false;
    }
    if (nFileCode != kFileCodeScp6528) {  // 0x6527 and anything else
        gLastError = "Unknown Scope File Type!";
        return false;
    }
    try {
        nDeviceType = r.U32("Read DeviceID error !");
        nMachineType = r.U16("Read DeviceID error !");
        r.Skip(118, "Skip Header reserved blank error !");
        ReadScpSubHeader(r, "Read sub-header: sub-flag error !", false);
        // The sub-header fields without ScpSec take 20 bytes, and 20 + 108 = 128.
        r.Skip(108, "Skip Sub-Header reserved blank error !");
        asTitle = r.Text(" Read sub-header: Title Length error !", " Read sub-header: Title Text error !",
                         "Skip Sub-Header Title reserved blank error !");
        ReadScpChannelsV1001(r);
        return true;
    } catch (const KivoError& e) {
        gLastError = e.what();
        return false;
    }
}

// Reads the part shared by all scope forms. withScpSec must match the form, because the words of
// ScpSec lie directly behind the fixed fields; the caller then skips the reserved rest, whose
// length depends on that choice.
void CFileObj::ReadScpSubHeader(Reader& r, const char* subFlagText, bool withScpSec) {
    nScpSubFlag = r.U16(subFlagText);
    nScpSubHeaderLen = r.U16("Read sub-header: sub-header total length error !");
    nChNo = r.S16("Read sub-header: CH NO error !");
    // The count later sizes arrays, where a negative number would convert to an enormous one, so
    // it is limited here before anything uses it.
    if (nChNo < 0 || nChNo > kMaxScopeChannels) throw KivoError("Read sub-header: CH NO error !");
    nTrigType = r.U16("Read sub-header: Trigger Type error !");
    nTrigLevel = r.U32("Read sub-header: Trigger Level error !");
    nDataNo = r.U32("Read sub-header: Data No error !");
    if (nDataNo > kMaxScopeDataCount) throw KivoError("Read sub-header: Data No error !");
    nCatchFreq = r.U16("Read sub-header: Catch Freq. error !");
    nCatchPoints = r.U16("Read sub-header: Catch Poingse error !");
    if (withScpSec)
        for (std::uint16_t& w : ScpSec) w = r.U16("Read sub-header: ScpSec error !");
}

// A channel is appended only once all its fields are read, so after a failure ChItems holds
// complete channels only.
void CFileObj::ReadScpChannelsV1001(Reader& r) {
    ChItems.clear();
    for (int i = 0; i < nChNo; ++i) {
        SSCP_CHITEM ch;
        ch.nCH_N = r.U16(" Read sub-header: CHi CH_N error !");
        ch.nIdx = r.U16(" Read sub-header: CHi idx error !");
        ch.nChFlag = r.U32(" Read sub-header: CHi ChFlag error !");
        ch.dScale = r.F64(" Read sub-header: CHi CH_Flag error !");
        ch.asFormat =
            r.Text(" Read Sub-header: CHi Format Text Length error !", " Read Sub-header: CHi Format  Text error !",
                   "Skip Sub-Header: CHi Format Text reserved blank error !");
        ch.asName = r.Text(" Read Sub-header: CHi Item Name Text Length error !",
                           " Read Sub-header: CHi Item Name  Text error !",
                           "Skip Sub-Header: CHi Item Name Text reserved blank error !");
        ChItems.push_back(std::move(ch));
    }
}

// Before arrays of C x n are made, the file must still hold at least the
// bytes they are read from, so a damaged count never makes a huge array.
void CFileObj::CheckScopeCounts(Reader& r, std::uint64_t bytesPerChannel, const std::string& text) {
    const std::uint64_t channels = static_cast<std::uint64_t>(std::max<std::int16_t>(nChNo, 0));
    // This is a lower bound that leaves out padding and time stamps: 8 channels of 1000 16-bit
    // samples need 16000 bytes left. The loops therefore still test each channel before they size
    // its array.
    if (channels * bytesPerChannel > r.Left()) throw KivoError(text);
}

// Time stamps are stored right behind the samples of their channel, so this must be called from
// within the channel loop. c counts from 0, while the messages count from 1.
void CFileObj::ReadScpTimeStamps(Reader& r, std::size_t c) {
    const std::uint64_t n = nDataNo;
    const std::string cs = Num(c + 1);
    const std::string text = "Read Channel " + cs + " Time Stamp Error !";
    if (4 * n > r.Left()) throw KivoError(text);
    // The outer array is made once, for the first channel that gets here; assigning it on each
    // call would wipe the stamps of the channels before.
    if (TimeStamp.size() != static_cast<std::size_t>(nChNo)) TimeStamp.assign(nChNo, {});
    std::vector<std::uint32_t>& ts = TimeStamp[c];
    ts.resize(nDataNo);
    for (std::uint64_t j = 0; j < n; ++j) ts[j] = r.U32(text);
    r.Skip(Padded(4 * n) - 4 * n, "Skip CH" + cs + "Time Stamp Blank failed!");
}

// Samples are 16 bits wide in the file and are widened with their sign, so Data has the same form
// as after the 32-bit section.
void CFileObj::ReadScp16BitSamples(Reader& r) {
    const std::uint64_t n = nDataNo;
    CheckScopeCounts(r, 2 * n, "Read Channel 1 Data Error !");
    Data.assign(nChNo, {});
    for (std::size_t c = 0; c < static_cast<std::size_t>(nChNo); ++c) {
        const std::string cs = Num(c + 1);
        const std::string text = "Read Channel " + cs + " Data Error !";
        if (2 * n > r.Left()) throw KivoError(text);
        Data[c].resize(nDataNo);
        for (std::uint64_t j = 0; j < n; ++j) Data[c][j] = r.S16(text);
        r.Skip(Padded(2 * n) - 2 * n, "Skip CH" + cs + "Data Blank failed!");
        // ScpSec[1] equal to 1 says that time stamps follow each channel. They must be read even
        // by a user who does not need them, or the next channel would start at the wrong place.
        if (ScpSec[1] == 1) ReadScpTimeStamps(r, c);
    }
}

bool CFileObj::ReadScpV1001(Reader& r) {
    try {
        nDeviceType = r.U32("Read DeviceID error !");
        nMachineType = r.U16("Read Machine Type error !");
        r.Skip(118, "Skip Header reserved blank error !");
        // The order is fixed: the sub-header supplies the channel and sample counts and ScpSec, on
        // which the channel list and the samples behind it depend.
        ReadScpSubHeader(r, "Read sub-header: sub-flag error !", true);
        r.Skip(100, "Skip Sub-Header reserved blank error !");
        asTitle = r.Text(" Read sub-header: Title Length error !", " Read sub-header: Title Text error !",
                         "Skip Sub-Header Title reserved blank error !");
        ReadScpChannelsV1001(r);
        ReadScp16BitSamples(r);
        return true;
    } catch (const KivoError& e) {
        gLastError = e.what();
        return false;
    }
}

bool CFileObj::ReadScpV1002(Reader& r) {
    try {
        nDeviceType = r.U32("Read DeviceID error !");
        nMachineType = r.U16("Read Machine Type error !");
        r.Skip(118, "Skip Header reserved blank error !");

        r.U16("Read Sec0: SecID error !");
        r.U32("Read Sec0: SecSize error !");
        nSecNo = r.U16("Read Sec0: SecNo error !");
        r.Skip(8, "Skip Sec0 reserved blank error !");
        // As in the sectioned parameter files, the complete table of 16-byte entries is stored
        // first, since the section visits below move the cursor.
        for (std::uint32_t k = 0; k < nSecNo; ++k) {
            const std::uint16_t id = r.U16("Read Sec0: SectionN ID error !");
            const std::uint32_t start = r.U32("Read Sec0: SectionN Addr error !");
            r.Skip(10, "Skip SectionN blank error !");
            SecID.push_back(id);
            SecAddr.push_back(start);
        }

        for (std::size_t k = 0; k < SecID.size(); ++k) {
            const std::string id = Num(SecID[k]);
            r.Seek(SecAddr[k], "Move to Section" + id + " Start Addr error !");
            const std::uint16_t readId = r.U16("Read Section" + id + " ID error !");
            r.U32("Read Section" + id + " Size error !");
            r.Skip(10, "Skip Section" + id + " SecInf blank error !");
            // The same guard as for parameter files: the ID at the address must agree with the
            // table.
            if (readId != SecID[k]) throw KivoError("Section ID is not the same!");

            // Taken anew for each section, since section 1 sets nDataNo. The other sections use
            // the counts as they stand, so section 1 has to come before them in the table; until
            // then both counts are 0 and nothing but empty arrays results.
            const std::uint64_t n = nDataNo;
            switch (readId) {
            case 1: {
                // A changed channel or sample count makes earlier arrays stale.
                ReadScpSubHeader(r, "Read Sec1: sub-flag error !", true);
                r.Skip(100, "Skip Sub-Header reserved blank error !");
                ChItems.clear();
                Data.clear();
                TimeStamp.clear();
                BoolMark.clear();
                break;
            }
            case 2: {
                asTitle = r.Text(" Read Sec2: Title Length error !", " Read Sec2: Title Text error !",
                                 "Skip Sec2: Title reserved blank error !");
                ChItems.clear();
                for (int i = 0; i < nChNo; ++i) {
                    SSCP_CHITEM ch;
                    ch.nCH_N = r.U16(" Sec2: CHi CH_N error !");
                    // The 16-bit index is only skipped in this form; the index is the 32-bit field
                    // further on. The fixed part of a channel takes 2 + 2 + 4 + 8 + 4 + 12 = 32
                    // bytes before its two texts.
                    r.U16(" Read Sec2: CHi idx(Reserved) error !");
                    ch.nChFlag = r.U32(" Read Sec2: CHi ChFlag error !");
                    ch.dScale = r.F64(" Read Sec2: CHi CH_Flag error !");
                    ch.nIdx_32bit = r.U32(" Read Sec2: CHi nIdx_32bit error !");
                    r.Skip(12, "Skip Sec2: CH inf. blank error !");
                    ch.asFormat =
                        r.Text(" Read Sec2:: CHi Format Text Length error !", " Read Sec2:: CHi Format  Text error !",
                               "Skip Sec2: CHi Format Text reserved blank error !");
                    ch.asName = r.Text(" Read Sec2: CHi Item Name Text Length error !",
                                       " Read SSec2: CHi Item Name  Text error !",
                                       "Skip Sec2: CHi Item Name Text reserved blank error !");
                    ChItems.push_back(std::move(ch));
                }
                break;
            }
            // Sections 5 and 15 both replace Data, so if a file has both, the later one in the
            // table counts.
            case 5: ReadScp16BitSamples(r); break;
            case 15: {
                CheckScopeCounts(r, 4 * n, "Read Channel 1 Data Error !");
                Data.assign(nChNo, {});
                for (std::size_t c = 0; c < static_cast<std::size_t>(nChNo); ++c) {
                    const std::string cs = Num(c + 1);
                    const std::string text = "Read Channel " + cs + " Data Error !";
                    // Take checks and passes all bytes of the channel in one step, so the decoder
                    // can run over them without a test per value.
                    AssignDecoded<std::int32_t, Le32>(Data[c], r.Take(4 * n, text), n);
                    r.Skip(Padded(4 * n) - 4 * n, "Skip CH" + cs + "Data Blank failed!");
                    if (ScpSec[1] == 1) ReadScpTimeStamps(r, c);
                }
                // One more block of 16 bytes follows the last channel, beyond that channel's own
                // padding; a file that ends before it is refused.
                r.Skip(16, "Skip CH" + Num(static_cast<std::uint64_t>(nChNo)) + "Data Blank failed!");
                break;
            }
            case 17: {
                // Rounded up to whole bytes: 10 marks take 2 bytes, which the file pads to 16, so
                // 14 are skipped.
                const std::uint64_t bytes = (n + 7) / 8;
                CheckScopeCounts(r, bytes, "Read Channel 1 Bool Mark Error !");
                BoolMark.assign(nChNo, {});
                for (std::size_t c = 0; c < static_cast<std::size_t>(nChNo); ++c) {
                    const std::string cs = Num(c + 1);
                    const std::uint8_t* p = r.Take(bytes, "Read Channel " + cs + " Bool Mark Error !");
                    AssignDecoded<std::uint8_t, MarkBit>(BoolMark[c], p, n);
                    r.Skip(Padded(bytes) - bytes, "Skip CH" + cs + " Bool Mark Blank failed!");
                }
                break;
            }
            default: break;  // other sections: only their header is read
            }
        }
        return true;
    } catch (const KivoError& e) {
        gLastError = e.what();
        return false;
    }
}

// ------------------------------------------------------- header queries ----

std::int32_t CFileObj::GetHeaderSize() {
    // 0 stands for failure here and in GetSubHeaderSize, so callers must test for it before using
    // the result as an offset.
    if (!bOpen) {
        gLastError = "File not yet oepn!";
        return 0;
    }
    switch (nFileCode) {
    case kFileCodePar231A:
    case kFileCodePar:
    case kFileCodeScp6528: return 128;
    case kFileCodePar2319: return 4;
    case kFileCodeScp6527: ShowMsg("Not Finished!"); return 0;
    default: gLastError = "Unknown File Format!"; return 0;
    }
}

std::int32_t CFileObj::GetSubHeaderSize() {
    if (!bOpen) {
        gLastError = "File not yet oepn!";
        return 0;
    }
    switch (nFileCode) {
    case kFileCodePar231A:
    case kFileCodePar: return nSubHeaderLen;
    // Two 16-bit counts and one 32-bit size per group: 10 groups give 44 bytes. With the 4 bytes
    // of GetHeaderSize the values start at 48, which agrees with the 8 + 4 * g in ReadModelInfo.
    case kFileCodePar2319: return 4 * (std::int32_t{nVisibleGrp} + nHiddenGrp) + 4;
    case kFileCodeScp6527:
    case kFileCodeScp6528: ShowMsg("Not Finished!"); return 0;
    default: gLastError = "Unknown File Format!"; return 0;
    }
}

bool CFileObj::FindSection(std::uint16_t id, std::uint32_t& start) {
    // The first entry with the ID wins if there are several. When none matches, start is left as
    // it was.
    for (std::size_t k = 0; k < SecID.size() && k < SecAddr.size(); ++k) {
        if (SecID[k] == id) {
            start = SecAddr[k];
            return true;
        }
    }
    gLastError = "Not found Para. File Section " + Num(id) + " !";
    return false;
}

// Copies kModelInfoSize bytes into buffer, which the caller must provide at that size. The copy is
// the last step, so a failure leaves buffer untouched. Layout and group counts come from the
// earlier open, the bytes from the file as it is now.
bool CFileObj::ReadModelInfo(std::uint8_t* buffer) {
    try {
        if (!bOpen) throw KivoError("File Header Not Init Ok!");
        CFileObjBytes bytes;
        if (!ReadWholeFile(asFileName, bytes)) throw KivoError("Load Parameter File Init Failed ! :" + asFileName);
        Reader r(std::move(bytes));

        const std::uint64_t g = std::uint64_t{nVisibleGrp} + nHiddenGrp;
        // Group sizes again from the file at offset 260, then the block behind
        // the values of n parameters of `bytesPerPara` bytes each.
        auto behindGroups = [&](std::uint64_t bytesPerPara) {
            r.Seek(260, "Skip Header failed!");
            std::uint64_t n = 0;
            for (std::uint64_t i = 0; i < g; ++i) {
                const std::uint32_t v = r.U32("Read Group Cap in ReadModelInfo() failed!");
                // The same limit as when the header was parsed, needed again because the file may
                // have changed since then.
                if (v > static_cast<std::uint32_t>(kMaxGroupSize))
                    throw KivoError("Read Group Cap in ReadModelInfo() failed!");
                n += v;
            }
            // The values begin at 128 + nSubHeaderLen and are padded as one run. With 6 bytes
            // each, n = 100 and nSubHeaderLen = 256, 600 becomes 608 and the block starts at 992.
            r.Seek(128u + std::uint64_t{nSubHeaderLen} + Padded(bytesPerPara * n), "Skip Header failed!");
        };

        if (nFileCode == kFileCodePar2319) {
            // The values of this form are 16 bits wide and not padded, so the block follows them
            // directly.
            r.Seek(8 + 4 * g + 2 * SumGroupSizes(), "Skip Header failed!");
        } else if (nFileCode == kFileCodePar && nFileVer == 0x1002) {
            behindGroups(6);
        } else if (nFileCode == kFileCodePar && (nFileVer == 0x1003 || nFileVer == 0x1005)) {
            // Sectioned files keep the block in section 7.
            std::uint32_t start = 0;
            if (!FindSection(7, start)) throw KivoError(gLastError.get());
            // The 16 bytes skipped are the section's own header of ID, size and unused bytes.
            r.Seek(std::uint64_t{start} + 16, "Skip Header failed!");
        } else if (nFileCode == kFileCodePar231A || nFileCode == kFileCodePar) {
            behindGroups(2);
        } else {
            throw KivoError("Unknown Parameter File Format!");
        }
        const std::uint8_t* p = r.Take(kModelInfoSize, "Model Information read error!");
        std::memcpy(buffer, p, kModelInfoSize);
        return true;
    } catch (const KivoError& e) {
        gLastError = e.what();
        return false;
    }
}

// Reads a file whole into out, independent of CFileObj. An empty file gives true and an empty
// array. If the final read fails, out has already been resized, so its content counts only when
// the result is true.
bool LoadDataFile(const std::string& name, std::vector<std::uint8_t>& out) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg returns -1 on failure, so the sign is tested before the conversion to unsigned.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxDataFileSize) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return false;
    return true;
}

}  // namespace kivo
