// kelvaris-skingen OUTDIR           writes every skin into OUTDIR/<key>/
// kelvaris-skingen --preview DIR    writes composed previews to look at
#include "Skins.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <exception>

namespace {

int writePreviews(const QString& dir)
{
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create " + dir.toStdString());
    const std::pair<skingen::BoardKind, const char*> kinds[] = {
        {skingen::BoardKind::Square8, "8x8"}, {skingen::BoardKind::Square10, "10x10"}, {skingen::BoardKind::Octagon, "octagon"}};
    for (const skingen::SkinInfo& skin : skingen::skinInfos())
        for (const auto& [kind, name] : kinds) {
            const QString path = QString("%1/%2_%3.png").arg(dir, QString::fromStdString(skin.key), name);
            if (!skingen::previewPicture(skin.key, kind, 560).save(path, "PNG"))
                throw std::runtime_error("cannot write " + path.toStdString());
        }
    // Every flip frame at full size on the board, with its shadow as the view
    // draws it (after the disc, 2 pixels off), and below it without shadow.
    for (const skingen::SkinInfo& skin : skingen::skinInfos()) {
        const int size = skingen::StonePixels;
        const int count = skingen::FlipFrameCount;
        const QImage board = skingen::boardPicture(skin.key, skingen::BoardKind::Square8);
        QImage strip(size * count, size * 2, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&strip);
        for (int x = 0; x < strip.width(); x += board.width())
            p.drawImage(x, 0, board);
        for (int i = 0; i < count; ++i) {
            p.drawImage(i * size, 0, skingen::flipFrame(skin.key, i));
            p.drawImage(i * size + 2, 2, skingen::flipShadow(skin.key, count - 1 - i));
            p.drawImage(i * size, size, skingen::flipFrame(skin.key, i));
        }
        p.end();
        const QString path = QString("%1/%2_frames.png").arg(dir, QString::fromStdString(skin.key));
        if (!strip.save(path, "PNG"))
            throw std::runtime_error("cannot write " + path.toStdString());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures are painted into memory and need no display; the GUI
    // application still sets up the same drawing routines the program uses,
    // so the pixels are those of any other GUI process.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 3 && args[1] == "--preview")
            return writePreviews(args[2]);
        if (args.size() != 2 || args[1].startsWith("-")) {
            std::fprintf(stderr, "usage: kelvaris-skingen OUTDIR\n       kelvaris-skingen --preview DIR\n");
            return 2;
        }
        skingen::writeAllSkins(args[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvaris-skingen: %s\n", e.what());
        return 1;
    }
    return 0;
}
