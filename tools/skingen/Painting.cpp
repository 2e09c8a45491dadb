#include "Painting.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace skingen {

QColor blend(const QColor& a, const QColor& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(static_cast<float>(lerp(a.redF(), b.redF())),
                            static_cast<float>(lerp(a.greenF(), b.greenF())),
                            static_cast<float>(lerp(a.blueF(), b.blueF())),
                            static_cast<float>(lerp(a.alphaF(), b.alphaF())));
}

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

namespace {

// One box pass along rows (horizontal) or columns, on four interleaved channels.
void boxPass(std::vector<float>& data, int width, int height, int radius, bool horizontal)
{
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int stride = horizontal ? 4 : 4 * width;
    std::vector<float> line(static_cast<size_t>(length) * 4);
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float* base = data.data() + (horizontal ? static_cast<size_t>(l) * width * 4 : static_cast<size_t>(l) * 4);
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 4; ++c)
                line[static_cast<size_t>(i) * 4 + c] = base[static_cast<size_t>(i) * stride + c];
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            // Pixels outside the picture count as transparent black.
            for (int i = -radius; i <= radius; ++i)
                if (i >= 0 && i < length)
                    sum += line[static_cast<size_t>(i) * 4 + c];
            for (int i = 0; i < length; ++i) {
                base[static_cast<size_t>(i) * stride + c] = sum * scale;
                const int out = i - radius, in = i + radius + 1;
                if (out >= 0)
                    sum -= line[static_cast<size_t>(out) * 4 + c];
                if (in < length)
                    sum += line[static_cast<size_t>(in) * 4 + c];
            }
        }
    }
}

} // namespace

QImage blurred(const QImage& source, double radius)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int box = std::max(0, static_cast<int>(std::lround(radius * 0.58)));
    if (box == 0)
        return image;
    const int w = image.width(), h = image.height();
    std::vector<float> data(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            float* p = &data[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<float>(qAlpha(row[x]));
            p[1] = static_cast<float>(qRed(row[x]));
            p[2] = static_cast<float>(qGreen(row[x]));
            p[3] = static_cast<float>(qBlue(row[x]));
        }
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(data, w, h, box, true);
        boxPass(data, w, h, box, false);
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float* p = &data[(static_cast<size_t>(y) * w + x) * 4];
            auto channel = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
            const int a = channel(p[0]);
            row[x] = qRgba(std::min(channel(p[1]), a), std::min(channel(p[2]), a), std::min(channel(p[3]), a), a);
        }
    }
    return image;
}

QImage tinted(const QImage& mask, const QColor& colour)
{
    QImage image = transparentImage(mask.width(), mask.height());
    const QImage source = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double a = qAlpha(in[x]) / 255.0 * colour.alphaF();
            out[x] = qRgba(static_cast<int>(std::lround(colour.red() * a)),
                           static_cast<int>(std::lround(colour.green() * a)),
                           static_cast<int>(std::lround(colour.blue() * a)),
                           static_cast<int>(std::lround(255.0 * a)));
        }
    }
    return image;
}

QImage reduced(const QImage& source, int width, int height)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.width() % width != 0 || image.height() % height != 0 || image.width() / width != image.height() / height)
        return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Exact block average: supersampled drawing reduced the same way everywhere.
    const int f = image.width() / width;
    QImage result = transparentImage(width, height);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < f; ++dy) {
                const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y * f + dy)) + x * f;
                for (int dx = 0; dx < f; ++dx) {
                    sum[0] += qAlpha(in[dx]);
                    sum[1] += qRed(in[dx]);
                    sum[2] += qGreen(in[dx]);
                    sum[3] += qBlue(in[dx]);
                }
            }
            const int n = f * f;
            auto avg = [n](int v) { return (v + n / 2) / n; };
            const int a = avg(sum[0]);
            out[x] = qRgba(std::min(avg(sum[1]), a), std::min(avg(sum[2]), a), std::min(avg(sum[3]), a), a);
        }
    }
    return result;
}

} // namespace skingen
