// A skin's pictures read within the bounds of SkinBounds.h: the bytes
// stored, the size in pixels as the header gives it before anything is
// decoded, the decoded bytes of the whole skin, and a picture that decodes
// whole (a JPEG cut short decodes with grey for what is missing, and Qt
// takes it without a word).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>

#include "SkinBounds.h"

namespace kelvaris {

// A board is a JPEG picture; a stone, a flip frame or a shadow a PNG one.
enum class TSkinPictureKind { Board, Stone };

// What the pictures of one skin may still take decoded.
class TSkinBudget {
public:
    // Takes a picture of size at 4 bytes a pixel; throws naming what when
    // the skin's pictures would take more than MaxSkinPixelBytes.
    void Take(QSize size, const QString& what);

private:
    std::int64_t Left = MaxSkinPixelBytes;
};

// The picture decoded in 32 bits (Bitmap32Format), its size and bytes
// taken from budget. Throws std::runtime_error naming what and the cause:
// too many bytes, no picture of its kind, a size beyond its kind's bound or
// the budget, or a picture that does not decode whole.
QImage ReadSkinPicture(const QByteArray& bytes, TSkinPictureKind kind, TSkinBudget& budget, const QString& what);

// What libjpeg finds wrong decoding the bytes to their end, a warning
// included (data it had to make up); empty when they decode whole.
std::string JpegFault(const QByteArray& bytes);

} // namespace kelvaris
