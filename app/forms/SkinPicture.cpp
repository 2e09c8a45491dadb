/*
 * Reads a skin's pictures from their stored bytes: a board as JPEG, every other kind as PNG.
 * ReadSkinPicture checks the stored size, then the header's pixel size against the kind's limit,
 * then charges the decoded bytes to a budget shared by the skin's pictures, and only then decodes.
 * A board is also run whole through libjpeg, so that data which decodes only with warnings is
 * refused. Each refusal throws std::runtime_error naming the picture and what is wrong.
 */
#include "SkinPicture.h"

#include <QBuffer>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

#include "Bitmap32.h"

namespace kelvaris {

namespace {

[[noreturn]] void Fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

// Whole megabytes, rounded down: 3,500,000 bytes shifted right by 20 gives "3 MB".
QString Megabytes(std::int64_t bytes) { return QString("%1 MB").arg(bytes >> 20); }

// libjpeg reports through these; the manager comes first, so that the
// pointer libjpeg hands back is the whole.
struct TJpegErrors {
    jpeg_error_mgr Manager;
    // Back is where JpegError jumps to; Message keeps the text of the fatal error or of the first
    // warning.
    std::jmp_buf Back;
    char Message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's exit on a fatal error: it formats the text and jumps back to the
// setjmp in JpegFault, which destroys the decoder and returns that text.
[[noreturn]] void JpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    info->err->format_message(info, errors->Message);
    std::longjmp(errors->Back, 1);
}

// Trace messages (level 0 and up) are ignored; num_warnings is counted up on each warning, so
// JpegFault can tell a whole decode by its staying zero.
void JpegMessage(j_common_ptr info, int level)
{
    // Level -1 is a warning; the first one says what went wrong.
    if (level >= 0 || info->err->num_warnings++ > 0) return;
    info->err->format_message(info, reinterpret_cast<TJpegErrors*>(info->err)->Message);
}

} // namespace

void TSkinBudget::Take(QSize size, const QString& what)
{
    // Four bytes a pixel, multiplied in 64 bits: 4000 x 3000 pixels take 48,000,000 bytes of Left.
    const std::int64_t bytes = std::int64_t(size.width()) * size.height() * 4;
    if (bytes > Left)
        Fail(
            QString("%1: the skin's pictures would take more than %2 decoded").arg(what, Megabytes(MaxSkinPixelBytes)));
    Left -= bytes;
}

// Decodes every scanline only to learn whether the JPEG is whole: an empty string if so, else
// libjpeg's message.
std::string JpegFault(const QByteArray& bytes)
{
    // Nothing with a destructor lives between setjmp and the jumps to it.
    jpeg_decompress_struct info;
    TJpegErrors errors;
    errors.Message[0] = '\0';
    info.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = JpegError;
    errors.Manager.emit_message = JpegMessage;
    // Nonzero only when JpegError jumps back here.
    if (setjmp(errors.Back)) {
        jpeg_destroy_decompress(&info);
        return errors.Message;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Only whether every pixel comes from the data matters here.
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                            info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    const bool whole = errors.Manager.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return whole ? std::string() : std::string(errors.Message);
}

QImage ReadSkinPicture(const QByteArray& bytes, TSkinPictureKind kind, TSkinBudget& budget, const QString& what)
{
    const bool board = kind == TSkinPictureKind::Board;
    if (bytes.size() > MaxPictureBytes)
        Fail(QString("%1: %2 bytes stored, more than the %3 a picture may take")
                 .arg(what)
                 .arg(bytes.size())
                 .arg(Megabytes(MaxPictureBytes)));
    QBuffer buffer;
    buffer.setData(bytes);
    // The header is read first: its size decides whether the picture is decoded.
    QImageReader reader(&buffer, board ? "jpeg" : "png");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    // An invalid or empty size means the header could not be read.
    if (!size.isValid() || size.isEmpty()) {
        // Qt seldom says why it cannot read a header; libjpeg does.
        QString reason = reader.error() == QImageReader::UnknownError ? QString() : reader.errorString();
        if (reason.isEmpty() && board) reason = QString::fromStdString(JpegFault(bytes));
        if (reason.isEmpty()) reason = "its header cannot be read";
        Fail(QString("%1: not a %2 picture (%3)").arg(what, board ? "JPEG" : "PNG", reason));
    }
    const int most = board ? MaxBoardSide : MaxStoneSide;
    if (size.width() > most || size.height() > most)
        Fail(QString("%1: %2 x %3 pixels, more than the %4 x %4 %5 may have")
                 .arg(what)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(most)
                 .arg(board ? "a board" : "a stone, a frame or a shadow"));
    // Charged before decoding, so that a picture too large for what is left is refused from its
    // header alone.
    budget.Take(size, what);
    // A board must decode through libjpeg without a single warning before Qt decodes it.
    if (board)
        if (const std::string fault = JpegFault(bytes); !fault.empty())
            Fail(QString("%1: does not decode whole (%2)").arg(what, QString::fromStdString(fault)));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        Fail(QString("%1: does not decode whole (%2)").arg(what, reader.errorString()));
    // A decode that yields fewer or other pixels than the header promised is refused too.
    if (image.size() != size)
        Fail(QString("%1: does not decode whole (%2 x %3 pixels of the %4 x %5 its header gives)")
                 .arg(what)
                 .arg(image.width())
                 .arg(image.height())
                 .arg(size.width())
                 .arg(size.height()));
    return image.convertToFormat(Bitmap32Format);
}

} // namespace kelvaris
