/*
 * Turns JPEG bytes into packed RGB rows and back through libjpeg, in memory or to and from files.
 * The public functions check their input, set up a heap-allocated state object and hand it to
 * DecodeSteps or EncodeSteps, which make the libjpeg calls in their required order. A fatal
 * libjpeg error formats its text into that state and jumps back to the setjmp in the running step
 * function, which returns false. The public function then destroys the libjpeg object, empties the
 * output and reports the stored text. The file variants wrap the memory variants.
 */
#include "platform/jpeg/Jpeg.h"

#include "platform/file/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

// jpeglib.h first: jerror.h's list depends on the library's configuration.
#include <jpeglib.h>
#include <jerror.h>

namespace kivo {

namespace {

// Pictures larger than this are refused rather than allocated (a damaged
// header can claim up to 65500 x 65500 pixels).
constexpr unsigned long long kMaxPixels = 1ull << 26;

// libjpeg reports a fatal error through error_exit, which must not return.
// Ours jumps back into the decoder or encoder function that set `jump`, so
// the error never leaves this file.
struct ErrorManager {
    jpeg_error_mgr pub;  // first member: libjpeg hands us a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The text is formatted before the jump because the caller reads it from em->message afterwards.
// The cast back to ErrorManager works only for an error manager embedded in one, as
// InstallErrorManager sets up.
[[noreturn]] void OnErrorExit(j_common_ptr cinfo) {
    auto* em = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, em->message);
    std::longjmp(em->jump, 1);
}

// Warnings that mean the picture data is damaged: libjpeg would go on and
// fill the rest of the picture with grey, we refuse the picture instead.
bool IsDamagedDataWarning(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
#if JPEG_LIB_VERSION >= 70 || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION: return true;
    default: return false;
    }
}

// Negative levels are warnings. Damage warnings take the fatal path and so do not return to
// libjpeg; other warnings are only counted, and decoding goes on.
void OnEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    if (IsDamagedDataWarning(cinfo->err->msg_code)) OnErrorExit(cinfo);
    cinfo->err->num_warnings++;
}

void OnOutputMessage(j_common_ptr) {}  // nothing goes to stderr

// jpeg_std_error fills in the whole table, so our handlers must be set after it or they would be
// overwritten.
void InstallErrorManager(ErrorManager& em) {
    jpeg_std_error(&em.pub);
    em.pub.error_exit = OnErrorExit;
    em.pub.emit_message = OnEmitMessage;
    em.pub.output_message = OnOutputMessage;
    em.message[0] = '\0';
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// ---- decoding --------------------------------------------------------------

struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    const uint8_t* data = nullptr;
    size_t size = 0;
    RGB_IMAGE* out = nullptr;
    std::vector<uint8_t> row;  // one CMYK row
    // Tells the cleanup whether jpeg_create_decompress completed; the destroy call is skipped
    // otherwise.
    bool created = false;
};

// Adobe's CMYK pictures store inverted values (255 = no ink); plain CMYK
// stores ink amounts.
void CmykRowToRgb(const uint8_t* cmyk, uint8_t* rgb, unsigned width, bool inverted) {
    for (unsigned x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        // After this step 255 means no ink in both variants, so each colour is its channel scaled
        // by black. Adding 127 rounds the division to nearest: plain ink values c = 0 and k = 127
        // become 255 and 128, and (255 * 128 + 127) / 255 gives 128.
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        rgb[0] = static_cast<uint8_t>((c * k + 127) / 255);
        rgb[1] = static_cast<uint8_t>((m * k + 127) / 255);
        rgb[2] = static_cast<uint8_t>((y * k + 127) / 255);
    }
}

// The steps between setjmp and a possible longjmp create no object with a
// destructor: everything that lives across them is in *st.
bool DecodeSteps(DecodeState* st) {
    // The first pass returns 0 and goes on; a libjpeg error lands here again with 1, the message
    // already stored in st->err.
    if (setjmp(st->err.jump)) return false;
    jpeg_create_decompress(&st->cinfo);
    st->created = true;
    // libjpeg reads straight from the caller's buffer, which must stay valid until decoding ends.
    jpeg_mem_src(&st->cinfo, st->data, static_cast<unsigned long>(st->size));
    jpeg_read_header(&st->cinfo, TRUE);
    // libjpeg turns YCCK into CMYK but not into RGB, so these pictures are read as four components
    // and converted row by row below.
    const bool cmyk = st->cinfo.jpeg_color_space == JCS_CMYK || st->cinfo.jpeg_color_space == JCS_YCCK;
    st->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // Tested before jpeg_start_decompress and the resize, which allocate by picture size. The
    // product is widened first so that it cannot wrap; 8192 x 8192 is exactly the limit and still
    // passes.
    if (static_cast<unsigned long long>(st->cinfo.image_width) * st->cinfo.image_height > kMaxPixels) {
        std::snprintf(st->err.message, sizeof st->err.message, "Picture too large (%u x %u)", st->cinfo.image_width,
                      st->cinfo.image_height);
        return false;
    }
    jpeg_start_decompress(&st->cinfo);
    const unsigned w = st->cinfo.output_width, h = st->cinfo.output_height;
    // The row buffers below are sized for 3 or 4 bytes per pixel; another count would make libjpeg
    // write past them.
    if (st->cinfo.output_components != (cmyk ? 4 : 3)) {
        std::snprintf(st->err.message, sizeof st->err.message, "Unexpected number of colour components (%d)",
                      st->cinfo.output_components);
        return false;
    }
    st->out->width = static_cast<int>(w);
    st->out->height = static_cast<int>(h);
    // A bad_alloc from here passes through no libjpeg frame and is caught in DecodeJpegMemory.
    st->out->rgb.resize(static_cast<size_t>(w) * h * 3);
    if (cmyk) st->row.resize(static_cast<size_t>(w) * 4);
    while (st->cinfo.output_scanline < h) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline. With w =
        // 100, row 2 starts at byte 600.
        const unsigned y = st->cinfo.output_scanline;
        uint8_t* target = st->out->rgb.data() + static_cast<size_t>(y) * w * 3;
        JSAMPROW rowPtr = cmyk ? st->row.data() : target;
        if (jpeg_read_scanlines(&st->cinfo, &rowPtr, 1) != 1) {
            std::snprintf(st->err.message, sizeof st->err.message, "Picture data ends at row %u of %u", y, h);
            return false;
        }
        if (cmyk) CmykRowToRgb(st->row.data(), target, w, st->cinfo.saw_Adobe_marker);
    }
    // Reads on to the end marker, so a picture can still fail after its last row.
    jpeg_finish_decompress(&st->cinfo);
    return true;
}

// ---- encoding --------------------------------------------------------------

constexpr size_t kChunk = 16384;

struct EncodeState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    jpeg_destination_mgr dest;
    const RGB_IMAGE* image = nullptr;
    int quality = 90;
    std::vector<uint8_t> chunk;
    std::vector<uint8_t>* out = nullptr;
    bool created = false;
};

EncodeState* StateOf(j_compress_ptr cinfo) { return static_cast<EncodeState*>(cinfo->client_data); }

// Appends the first n bytes of the chunk to the output. An exception must not unwind through
// libjpeg's C frames, so running out of memory becomes a libjpeg error that ends in EncodeSteps'
// setjmp.
void AppendChunk(j_compress_ptr cinfo, size_t n) {
    EncodeState* st = StateOf(cinfo);
    bool full = false;
    try {
        st->out->insert(st->out->end(), st->chunk.begin(), st->chunk.begin() + static_cast<std::ptrdiff_t>(n));
    } catch (const std::bad_alloc&) {
        full = true;  // jump only once the handler is left
    }
    if (full) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

// Also used to rewind the chunk after each flush.
void OnInitDestination(j_compress_ptr cinfo) {
    EncodeState* st = StateOf(cinfo);
    st->dest.next_output_byte = st->chunk.data();
    st->dest.free_in_buffer = st->chunk.size();
}

// libjpeg calls this when the chunk is full, so all of it is flushed whatever free_in_buffer says.
// TRUE tells the compressor to carry on.
boolean OnEmptyOutputBuffer(j_compress_ptr cinfo) {
    AppendChunk(cinfo, StateOf(cinfo)->chunk.size());
    OnInitDestination(cinfo);
    return TRUE;
}

// Flushes the part in use: with 16000 of 16384 bytes free, 384 are appended.
void OnTermDestination(j_compress_ptr cinfo) {
    EncodeState* st = StateOf(cinfo);
    AppendChunk(cinfo, st->chunk.size() - st->dest.free_in_buffer);
}

bool EncodeSteps(EncodeState* st) {
    if (setjmp(st->err.jump)) return false;
    jpeg_create_compress(&st->cinfo);
    st->created = true;
    // Set after jpeg_create_compress, which clears the struct and would drop the destination. The
    // callbacks find their state through client_data.
    st->cinfo.client_data = st;
    st->cinfo.dest = &st->dest;
    st->cinfo.image_width = static_cast<JDIMENSION>(st->image->width);
    st->cinfo.image_height = static_cast<JDIMENSION>(st->image->height);
    st->cinfo.input_components = 3;
    st->cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and resets the quality, so jpeg_set_quality has to
    // follow.
    jpeg_set_defaults(&st->cinfo);
    jpeg_set_quality(&st->cinfo, st->quality, TRUE);
    jpeg_start_compress(&st->cinfo, TRUE);
    const size_t stride = static_cast<size_t>(st->image->width) * 3;
    while (st->cinfo.next_scanline < st->cinfo.image_height) {
        // libjpeg's row type is not const, but the compressor only reads it.
        JSAMPROW row = const_cast<JSAMPLE*>(st->image->rgb.data() + st->cinfo.next_scanline * stride);
        jpeg_write_scanlines(&st->cinfo, &row, 1);
    }
    jpeg_finish_compress(&st->cinfo);
    return true;
}

}  // namespace

bool DecodeJpegMemory(const uint8_t* data, size_t size, RGB_IMAGE& out, std::string* error) {
    out = RGB_IMAGE{};
    if (!data || size == 0) return Fail(error, "Bad JPEG data: empty");
    // On the heap, so that what the steps change after setjmp still holds its value after a
    // longjmp, which is not so for modified plain locals.
    auto st = std::make_unique<DecodeState>();
    InstallErrorManager(st->err);
    // Must be in place before jpeg_create_decompress, which can itself report an error.
    st->cinfo.err = &st->err.pub;
    st->data = data;
    st->size = size;
    st->out = &out;
    bool ok = false;
    try {
        ok = DecodeSteps(st.get());
    } catch (const std::bad_alloc&) {
        std::snprintf(st->err.message, sizeof st->err.message, "Out of memory");
    }
    if (st->created) jpeg_destroy_decompress(&st->cinfo);
    if (ok) return true;
    out = RGB_IMAGE{};
    return Fail(error, std::string("Bad JPEG data: ") + st->err.message);
}

bool DecodeJpegFile(const std::string& path, RGB_IMAGE& out, std::string* error) {
    out = RGB_IMAGE{};
    std::ifstream f(path, std::ios::binary);
    if (!f) return Fail(error, "Cannot open " + path + ": " + std::strerror(errno));
    // An empty file gives an empty vector, which DecodeJpegMemory refuses.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return Fail(error, "Cannot read " + path);
    std::string why;
    if (DecodeJpegMemory(bytes.data(), bytes.size(), out, &why)) return true;
    return Fail(error, path + ": " + why);
}

bool EncodeJpegMemory(const RGB_IMAGE& image, int quality, std::vector<uint8_t>& out, std::string* error) {
    out.clear();
    if (image.width <= 0 || image.height <= 0 || image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION)
        return Fail(error, "Cannot encode a picture of " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " pixels");
    // EncodeSteps computes row pointers from width and height alone, so this check keeps them
    // inside the buffer.
    if (image.rgb.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3)
        return Fail(error, "Picture data does not match its size");
    auto st = std::make_unique<EncodeState>();
    InstallErrorManager(st->err);
    st->cinfo.err = &st->err.pub;
    st->dest.init_destination = OnInitDestination;
    st->dest.empty_output_buffer = OnEmptyOutputBuffer;
    st->dest.term_destination = OnTermDestination;
    st->image = &image;
    st->quality = std::clamp(quality, 1, 100);
    st->out = &out;
    bool ok = false;
    try {
        st->chunk.resize(kChunk);
        ok = EncodeSteps(st.get());
    } catch (const std::bad_alloc&) {
        std::snprintf(st->err.message, sizeof st->err.message, "Out of memory");
    }
    if (st->created) jpeg_destroy_compress(&st->cinfo);
    if (ok) return true;
    // Chunks flushed before the failure may already be in the output.
    out.clear();
    return Fail(error, std::string("Cannot encode JPEG: ") + st->err.message);
}

bool EncodeJpegFile(const std::string& path, const RGB_IMAGE& image, int quality, std::string* error) {
    std::vector<uint8_t> bytes;
    // The picture is encoded completely before the path is touched, so an encoding failure leaves
    // an existing file as it was.
    if (!EncodeJpegMemory(image, quality, bytes, error)) return false;
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(path, bytes.data(), bytes.size(), &e))
        return Fail(error, "Cannot write " + path + ": " + std::strerror(e.error));
    return true;
}

}  // namespace kivo
