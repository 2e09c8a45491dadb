// The skin table and the writing of skin folders.
#include "Painting.h"
#include "SkinDefs.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace skingen {

namespace {

QColor rgba(int r, int g, int b, int a = 255) { return QColor(r, g, b, a); }

// Every stone picture leaves a transparent margin around its disc for the
// contact shadow and for the disc rising during a flip: the disc is 80% of
// the picture, so a factor of 108 makes it 86% of a square, as on a real board.
std::vector<SkinDef> makeSkins()
{
    std::vector<SkinDef> skins;

    // Tournament green: felt, mahogany corners, glossy classic discs.
    skins.push_back(SkinDef{
        {"classic", "Tournament Green", 108, true, true},
        {Surface::Felt, 0x4b31a7e5U, QColor("#3c9e5e"), QColor("#17663a"), rgba(8, 38, 20, 235),
         rgba(150, 235, 170, 46), 2.6, rgba(8, 38, 20, 255), 0.40,
         Surface::Wood, QColor("#9a5530"), QColor("#4a2211"), rgba(255, 214, 170, 80)},
        {QColor("#5b5c60"), QColor("#1b1c1f"), QColor("#060607"), QColor("#505156"), QColor("#000000"), QColor("#1a1a1b"),
         QColor("#ffffff"), QColor("#f2f2ed"), QColor("#cbcbc2"), QColor("#ffffff"), QColor("#9d9d94"), QColor("#e2e0d8"),
         0.11, 0.55, 0.85, rgba(140, 215, 160, 70), false, 0.55},
        {"#ece4d0", "#f6f0e1", "#e6dcc4", "#2a2418", "#7a6e58", "#b8a47e", "#2f7d4a", "#ffffff",
         "#2f6b43", "#1d4a2c", "#f3ead2", "#fbf7ec", "#2a2418",
         "#fdf9ef", "#e3d6b8", "#ffffff", "#efe3c6", "#2a2418", "#fffdf7", "#2a2418",
         "#34744b", "#24583a", "#f8f1de", "#143321", "#b8f5c6", "#fbf6e8", "#e0d2b0", "#1b62a3",
         "#fffbe8", "#2a2418"},
        // A mahogany frame around a deep green caption.
        {5, 26, "#8a5a36", "#3b1c0c", "#2f6b43", "#163d26", "#f8f1de", "rgba(255, 255, 255, 45)",
         "rgba(0, 0, 0, 60)", "#c0392b"}});

    // Midnight: blue slate under a lamp, brushed metal corners, obsidian and pearl.
    skins.push_back(SkinDef{
        {"midnight", "Midnight", 108, true, true},
        {Surface::Slate, 0x9e07c3d1U, QColor("#7891ae"), QColor("#4f627b"), rgba(9, 13, 19, 240),
         rgba(120, 175, 215, 38), 2.3, QColor("#46c8d8"), 0.55,
         Surface::Metal, QColor("#2a313c"), QColor("#07090c"), rgba(90, 215, 235, 120)},
        {QColor("#55606f"), QColor("#141920"), QColor("#040609"), QColor("#4a5668"), QColor("#000000"), QColor("#1b2028"),
         QColor("#ffffff"), QColor("#eaeff4"), QColor("#b5c0cd"), QColor("#ffffff"), QColor("#8795a6"), QColor("#d3dbe3"),
         0.11, 0.70, 1.0, rgba(80, 205, 230, 120), false, 0.62},
        {"#141922", "#1b222d", "#222b38", "#d5dde8", "#8794a7", "#2e3a4b", "#35b3c4", "#0b1016",
         "#1d2532", "#121821", "#cfd8e4", "#1b222d", "#d5dde8",
         "#2c3747", "#222b38", "#35445a", "#2a3546", "#e1e8f1", "#10151c", "#d5dde8",
         "#263142", "#1c2532", "#7fe3ef", "#0a0e14", "#5fe3f0", "#d7dfe9", "#aebbcb", "#5cc9f5",
         "#222b38", "#d5dde8"},
        // A thin frame of dark metal, the caption in cyan.
        {4, 24, "#4a5a70", "#06090d", "#2c3747", "#121821", "#7fe3ef", "rgba(127, 227, 239, 40)",
         "rgba(0, 0, 0, 80)", "#b8323a"}});

    // Cherrywood: a warm wood dark enough for the yellow analysis figures,
    // light maple inlaid in the cut corners, slate and shell stones.
    skins.push_back(SkinDef{
        {"cherry", "Cherrywood", 108, true, true},
        {Surface::Wood, 0x2c6f1b83U, QColor("#b0703e"), QColor("#74401f"), rgba(36, 18, 8, 230),
         rgba(255, 215, 170, 60), 2.2, rgba(36, 18, 8, 255), 0.30,
         Surface::Wood, QColor("#f0d09a"), QColor("#c4904f"), rgba(255, 248, 225, 110)},
        {QColor("#4d4d4b"), QColor("#242423"), QColor("#0e0e0d"), QColor("#3d3d3b"), QColor("#040404"), QColor("#1d1d1c"),
         QColor("#fffdf7"), QColor("#f3ede0"), QColor("#cdc4af"), QColor("#fffaf0"), QColor("#a69b84"), QColor("#e6decd"),
         0.12, 0.38, 0.35, rgba(255, 210, 150, 70), true, 0.55},
        {"#f4eee3", "#fbf8f2", "#efe6d6", "#2f2217", "#85705a", "#cdb79a", "#a4622f", "#ffffff",
         "#6a4328", "#4a2c19", "#f7e8d0", "#fffcf6", "#2f2217",
         "#fffdf9", "#eadcc6", "#ffffff", "#f3e6d0", "#2f2217", "#ffffff", "#2f2217",
         "#8a603a", "#6e4226", "#fff6e8", "#2a1b10", "#ffc46b", "#fffaf1", "#e8d7bd", "#1d63a8",
         "#fff8ea", "#2f2217"},
        // A broad cherry frame and a warm wood caption.
        {6, 28, "#c08a58", "#4a2c19", "#a4622f", "#6a4328", "#fff6e8", "rgba(255, 246, 232, 50)",
         "rgba(0, 0, 0, 60)", "#b03a2e"}});

    return skins;
}

void save(const QImage& image, const QString& path, const char* format, int quality = -1)
{
    if (!image.save(path, format, quality))
        throw std::runtime_error("cannot write " + path.toStdString());
}

void saveText(const QString& text, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QString frameName(const char* stem, int index)
{
    return QString("%1_%2.png").arg(stem).arg(index, 2, 10, QChar('0'));
}

} // namespace

const std::vector<SkinDef>& skinDefs()
{
    static const std::vector<SkinDef> skins = makeSkins();
    return skins;
}

const SkinDef& skinDef(const std::string& key)
{
    for (const SkinDef& skin : skinDefs())
        if (skin.info.key == key)
            return skin;
    throw std::runtime_error("unknown skin: " + key);
}

int boardCells(BoardKind kind) { return kind == BoardKind::Square8 ? 8 : 10; }

int squarePixels(BoardKind kind) { return kind == BoardKind::Square8 ? 96 : 80; }

const char* boardFileName(BoardKind kind)
{
    switch (kind) {
    case BoardKind::Square8: return "board_8x8.jpg";
    case BoardKind::Square10: return "board_10x10.jpg";
    case BoardKind::Octagon: return "board_octagon.jpg";
    }
    return "";
}

bool isCutSquare(BoardKind kind, int column, int row)
{
    if (kind != BoardKind::Octagon)
        return false;
    // Three squares at each corner: the corner and its two neighbours on the edge.
    const int x = std::min(column - 1, 10 - column);
    const int y = std::min(row - 1, 10 - row);
    return x + y <= 1;
}

std::vector<SkinInfo> skinInfos()
{
    std::vector<SkinInfo> infos;
    for (const SkinDef& skin : skinDefs())
        infos.push_back(skin.info);
    return infos;
}

QImage boardPicture(const std::string& key, BoardKind kind) { return drawBoard(skinDef(key).board, kind); }

QImage stonePicture(const std::string& key, int colour)
{
    return drawFlipFrame(skinDef(key).stones, colour == 1 ? FlipFrameCount - 1 : 0);
}

QImage stoneShadow(const std::string& key, int /*colour*/)
{
    // Both colours throw the same shadow.
    return drawRestShadow(skinDef(key).stones);
}

QImage flipFrame(const std::string& key, int index) { return drawFlipFrame(skinDef(key).stones, index); }

QImage flipShadow(const std::string& key, int index) { return drawFlipShadow(skinDef(key).stones, index); }

QString styleSheet(const std::string& key)
{
    const SkinDef& skin = skinDef(key);
    return "/* Kelvaris skin: " + QString::fromStdString(skin.info.name) + " */\n" + buildStyleSheet(skin.ui, skin.frame);
}

void writeSkin(const QString& outDir, const std::string& key)
{
    const SkinDef& skin = skinDef(key);
    const QString dir = outDir + "/" + QString::fromStdString(key);
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create " + dir.toStdString());

    saveText(QString("name=%1\nfactor=%2\nanimation=%3\nshadows=%4\n")
                 .arg(QString::fromStdString(skin.info.name))
                 .arg(skin.info.factor)
                 .arg(skin.info.animation ? 1 : 0)
                 .arg(skin.info.shadows ? 1 : 0),
             dir + "/skin.ini");
    saveText(styleSheet(key), dir + "/style.qss");
    const QImage square10 = drawBoard(skin.board, BoardKind::Square10);
    save(drawBoard(skin.board, BoardKind::Square8), dir + "/" + boardFileName(BoardKind::Square8), "JPG", JpegQuality);
    save(square10, dir + "/" + boardFileName(BoardKind::Square10), "JPG", JpegQuality);
    save(withCutCorners(skin.board, square10), dir + "/" + boardFileName(BoardKind::Octagon), "JPG", JpegQuality);

    for (int i = 0; i < FlipFrameCount; ++i) {
        const QImage frame = drawFlipFrame(skin.stones, i);
        const QImage shadow = drawFlipShadow(skin.stones, i);
        save(frame, dir + "/" + frameName("anim", i), "PNG");
        save(shadow, dir + "/" + frameName("anim_shadow", i), "PNG");
        // The resting stones are the first and last frames, so a flip starts
        // and ends on exactly the picture the board shows.
        if (i == 0)
            save(frame, dir + "/white.png", "PNG");
        if (i == FlipFrameCount - 1)
            save(frame, dir + "/black.png", "PNG");
    }
    // The shadow a resting stone throws; the stone pictures already hold it.
    const QImage restShadow = drawRestShadow(skin.stones);
    save(restShadow, dir + "/white_shadow.png", "PNG");
    save(restShadow, dir + "/black_shadow.png", "PNG");
}

void removeStaleSkins(const QString& outDir)
{
    // Only folders that hold a skin.ini and are no skin of today are taken
    // away; anything else in OUTDIR stays.
    std::set<QString> current;
    for (const SkinDef& skin : skinDefs())
        current.insert(QString::fromStdString(skin.info.key));
    const QDir dir(outDir);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (current.count(name) || !QFile::exists(dir.filePath(name + "/skin.ini")))
            continue;
        if (!QDir(dir.filePath(name)).removeRecursively())
            throw std::runtime_error("cannot remove " + dir.filePath(name).toStdString());
    }
}

void writeAllSkins(const QString& outDir)
{
    removeStaleSkins(outDir);
    QString list;
    for (const SkinDef& skin : skinDefs()) {
        writeSkin(outDir, skin.info.key);
        list += QString::fromStdString(skin.info.key) + "\n";
    }
    saveText(list, outDir + "/skins.txt");
}

// ---------------------------------------------------------------------------
// Preview, composed with the board view's rules: background scaled to the
// view, stones scaled to a cell times the factor and centred on the cell,
// the last move framed in blue, legal moves marked, shadows 2 pixels off.

namespace {

int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

const char* previewRows(BoardKind kind)
{
    // b = black, w = white, l = legal-move mark, L = last move (black), f/F = flipping.
    switch (kind) {
    case BoardKind::Square8:
        return "........"
               "..l.w..."
               "..wwwb.."
               ".lwbbwL."
               "..wbfwb."
               "...Fbbl."
               "....b..."
               "........";
    case BoardKind::Square10:
        return ".........."
               ".........."
               "...l......"
               "...wwwb..."
               "..lwbbbL.."
               "...wbfwb.."
               "....Fbbl.."
               ".....bw..."
               ".........."
               "..........";
    case BoardKind::Octagon:
        return ".........."
               "...w.b...."
               "...wwwb..."
               "..lwbbbL.."
               "..wwbfwb.."
               "...wFbbwl."
               "....bbw..."
               ".....w...."
               ".........."
               "..........";
    }
    return "";
}

void drawFrameMark(QImage& image, int px, int py, QRgb colour)
{
    // Two square outlines, right and bottom edges exclusive, written unblended.
    for (int d : {3, 4})
        for (int i = -d; i < d; ++i) {
            const QPoint points[] = {{px + i, py - d}, {px + i, py + d - 1}, {px - d, py + i}, {px + d - 1, py + i}};
            for (const QPoint& p : points)
                if (image.rect().contains(p))
                    image.setPixel(p, colour);
        }
}

} // namespace

QImage previewPicture(const std::string& key, BoardKind kind, int viewSize)
{
    const SkinDef& skin = skinDef(key);
    const int n = boardCells(kind);
    QImage view = drawBoard(skin.board, kind)
                      .scaled(viewSize, viewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double cw = static_cast<double>(view.width()) / n;
    const int stoneSize = roundEven(cw * skin.info.factor / 100.0);
    auto scaled = [stoneSize](const QImage& image) {
        return image.scaled(stoneSize, stoneSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage black = scaled(drawFlipFrame(skin.stones, FlipFrameCount - 1));
    const QImage white = scaled(drawFlipFrame(skin.stones, 0));
    const QImage midFlip = scaled(drawFlipFrame(skin.stones, 3));
    const QImage midShadow = scaled(drawFlipShadow(skin.stones, FlipFrameCount - 1 - 3));
    const QImage lateFlip = scaled(drawFlipFrame(skin.stones, 6));
    const QImage lateShadow = scaled(drawFlipShadow(skin.stones, FlipFrameCount - 1 - 6));

    QPainter p(&view);
    const char* rows = previewRows(kind);
    for (int y = 1; y <= n; ++y)
        for (int x = 1; x <= n; ++x) {
            const char c = rows[(y - 1) * n + (x - 1)];
            const int px = roundEven((x - 1) * cw + cw / 2), py = roundEven((y - 1) * cw + cw / 2);
            auto put = [&](const QImage& image, int shift) {
                p.drawImage(roundEven(px - image.width() / 2.0) + shift, roundEven(py - image.height() / 2.0) + shift, image);
            };
            switch (c) {
            case 'b': case 'L': put(black, 0); break;
            case 'w': put(white, 0); break;
            case 'f': put(midFlip, 0); put(midShadow, 2); break;
            case 'F': put(lateFlip, 0); put(lateShadow, 2); break;
            default: break;
            }
            p.end();
            if (c == 'L')
                drawFrameMark(view, px, py, 0xff0000e6U);
            if (c == 'l')
                drawFrameMark(view, px, py, 0xff000001U);
            p.begin(&view);
        }
    // Analysis figures on the legal moves, yellow, the best one white, as the
    // view writes them: they must stay legible on the board.
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(std::max(9, static_cast<int>(cw / 4.5)));
    p.setFont(font);
    bool first = true;
    for (int y = 1; y <= n; ++y)
        for (int x = 1; x <= n; ++x)
            if (rows[(y - 1) * n + (x - 1)] == 'l') {
                p.setPen(first ? Qt::white : Qt::yellow);
                const QRectF cell((x - 1) * cw, (y - 1) * cw, cw, cw);
                p.drawText(cell.adjusted(0, 0, 0, -cw / 3), Qt::AlignCenter, first ? "2.35" : "-1.20");
                p.drawText(cell.adjusted(0, cw / 3, 0, 0), Qt::AlignCenter, "14");
                first = false;
            }
    p.end();
    return view;
}

} // namespace skingen
