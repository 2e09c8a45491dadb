// Checks of the skins the build has drawn: every file the skin database is
// filled from exists, decodes, and has the sizes and transparency the board
// view relies on.
#include "Skins.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

using skingen::BoardKind;

// The skins folder is fixed when the test is built, through a compile-time macro.
const QString SkinsDir = QStringLiteral(KELVARIS_SKINS_DIR);

QStringList skinKeys()
{
    // Without skins.txt the list is empty; the first test fails on that, while the loop-based
    // tests simply run zero times.
    QFile file(SkinsDir + "/skins.txt");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString skinFile(const QString& key, const QString& name) { return SkinsDir + "/" + key + "/" + name; }

// Decodes a file, checking that it is in the expected format.
QImage readImage(const QString& path, const QByteArray& format)
{
    QImageReader reader(path);
    // QImageReader reports the format it detects from the file itself, so a wrong extension or
    // encoding is caught here.
    EXPECT_EQ(reader.format(), format) << path.toStdString();
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
    // Converting to ARGB32 gives every image an alpha channel and one pixel layout, so pixel(),
    // qAlpha and whole-image equality behave the same for JPEG and PNG sources. A failed read
    // stays a null image.
    return image.convertToFormat(QImage::Format_ARGB32);
}

std::map<QString, QString> readIni(const QString& path)
{
    std::map<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        // The split is at the first '=', so a value may itself contain '='. Lines without '=', or
        // starting with it, are skipped, and a repeated key keeps its last value. Nothing is
        // trimmed.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values[line.left(eq)] = line.mid(eq + 1);
    }
    return values;
}

struct Mean {
    double r = 0, g = 0, b = 0;
    // Euclidean distance in 0–255 RGB space; the largest possible value, black to white, is about
    // 441.7.
    double distance(const Mean& o) const { return std::sqrt((r - o.r) * (r - o.r) + (g - o.g) * (g - o.g) + (b - o.b) * (b - o.b)); }
};

// Mean colour of the inner part of a cell (the grid lines left out).
Mean cellMean(const QImage& board, int cells, int column, int row)
{
    // column and row are 1-based. Example: a 640-pixel board with 10 cells gives sq 64 and margin
    // 12, so x and y each run from 12 to 51, averaging 40×40 = 1600 pixels.
    const int sq = board.width() / cells;
    const int margin = sq / 5;
    Mean m;
    int n = 0;
    for (int y = (row - 1) * sq + margin; y < row * sq - margin; ++y)
        for (int x = (column - 1) * sq + margin; x < column * sq - margin; ++x) {
            const QRgb c = board.pixel(x, y);
            m.r += qRed(c);
            m.g += qGreen(c);
            m.b += qBlue(c);
            ++n;
        }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    return m;
}

// ITU-R BT.601 luma weights on the 0–255 channel scale.
double luminance(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

int opaquePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) == 255;
    return n;
}

bool cornersTransparent(const QImage& image)
{
    const int w = image.width() - 1, h = image.height() - 1;
    // Checks the four corners plus two points two pixels inside the top-left and bottom-right
    // corners.
    for (const QPoint p : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h), QPoint(2, 2), QPoint(w - 2, h - 2)})
        if (qAlpha(image.pixel(p)) != 0)
            return false;
    return true;
}

int maxAlphaDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
    return worst;
}

int frameCount(const QString& key, const QString& stem)
{
    int n = 0;
    // Counts stem_00.png, stem_01.png and so on upward, stopping at the first missing number; a
    // gap ends the count early.
    while (QFile::exists(skinFile(key, QString("%1_%2.png").arg(stem).arg(n, 2, 10, QChar('0')))))
        ++n;
    return n;
}

QImage frame(const QString& key, const QString& stem, int index)
{
    return readImage(skinFile(key, QString("%1_%2.png").arg(stem).arg(index, 2, 10, QChar('0'))), "png");
}

TEST(SkinFolders, ListedInMenuOrderWithCompleteSettings)
{
    const QStringList keys = skinKeys();
    ASSERT_GE(keys.size(), 2) << "skins.txt under " << SkinsDir.toStdString();
    const std::vector<skingen::SkinInfo> infos = skingen::skinInfos();
    // Folder order in skins.txt must match the generator's list entry by entry, since the menu
    // follows that order.
    ASSERT_EQ(static_cast<size_t>(keys.size()), infos.size());
    std::set<QString> names;
    for (int i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        EXPECT_EQ(keys[i].toStdString(), infos[i].key);
        EXPECT_TRUE(QDir(SkinsDir + "/" + keys[i]).exists());
        const auto ini = readIni(skinFile(keys[i], "skin.ini"));
        // Exactly the four keys checked below, with nothing extra.
        ASSERT_EQ(ini.size(), 4u);
        ASSERT_TRUE(ini.count("name") && ini.count("factor") && ini.count("animation") && ini.count("shadows"));
        EXPECT_FALSE(ini.at("name").isEmpty());
        EXPECT_LE(ini.at("name").size(), 30);  // the menu text column is that wide
        names.insert(ini.at("name"));
        bool ok = false;
        const int factor = ini.at("factor").toInt(&ok);
        EXPECT_TRUE(ok);
        EXPECT_GE(factor, 50);
        EXPECT_LE(factor, 150);
        for (const char* flag : {"animation", "shadows"})
            EXPECT_TRUE(ini.at(flag) == "0" || ini.at(flag) == "1") << flag;
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(keys.size())) << "two skins share a menu text";
}

TEST(SkinFolders, StyleSheetCoversEveryKindOfWindow)
{
    for (const QString& key : skinKeys()) {
        SCOPED_TRACE(key.toStdString());
        QFile file(skinFile(key, "style.qss"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString sheet = QString::fromUtf8(file.readAll());
        // Equal brace counts only; nesting order is left to the Qt parse test below.
        EXPECT_EQ(sheet.count('{'), sheet.count('}'));
        EXPECT_FALSE(sheet.contains('@')) << "a colour was left unfilled";
        for (const char* selector : {"QMainWindow", "QDialog", "QMenuBar", "QMenu", "QToolBar", "QStatusBar",
                                     "QGroupBox", "QPushButton", "QProgressBar", "QTableView", "QHeaderView",
                                     "QScrollBar", "QRadioButton", "QSpinBox", "QToolTip", "#spLabelPanel > QLabel"})
            EXPECT_TRUE(sheet.contains(selector)) << selector;
        // Every colour is a well-formed hex colour or rgba().
        const QRegularExpression hex("#[0-9a-fA-F]+\\b");
        for (auto it = hex.globalMatch(sheet); it.hasNext();) {
            const QString colour = it.next().captured(0);
            EXPECT_TRUE(colour.size() == 7 || colour.size() == 4) << colour.toStdString();
        }
    }
    // The skins look different from one another.
    const QStringList keys = skinKeys();
    std::set<QString> sheets;
    for (const QString& key : keys) {
        QFile file(skinFile(key, "style.qss"));
        // An unreadable sheet is skipped here, so the count comparison below also fails on it.
        if (file.open(QIODevice::ReadOnly))
            sheets.insert(QString::fromUtf8(file.readAll()));
    }
    EXPECT_EQ(sheets.size(), static_cast<size_t>(keys.size()));
}

// A Qt message handler is a plain function pointer with no context, so the collected warnings live
// in a global.
QStringList styleWarnings;

void collectStyleWarnings(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // Other messages are dropped rather than passed on to the previous handler while the sheet is
    // being checked.
    if (message.contains("style", Qt::CaseInsensitive) || message.contains("parse", Qt::CaseInsensitive))
        styleWarnings << message;
}

TEST(SkinFolders, QtAcceptsEveryStyleSheet)
{
    // Qt reports a sheet it cannot parse only as a warning, when it first
    // styles a widget; make it style one of each kind the program uses.
    for (const QString& key : skinKeys()) {
        SCOPED_TRACE(key.toStdString());
        QFile file(skinFile(key, "style.qss"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        styleWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectStyleWarnings);
        // The sheet is applied to the whole application, so every widget below, including the
        // dialog, is styled by it.
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
        {
            QMainWindow window;
            window.menuBar()->addMenu("Game")->addAction("New game");
            window.addToolBar("Tools")->addAction("Engines");
            auto* panel = new QGroupBox("Board");
            // The object name matches the '#spLabelPanel > QLabel' rule, so that selector is
            // applied too.
            panel->setObjectName("spLabelPanel");
            auto* layout = new QVBoxLayout(panel);
            layout->addWidget(new QLabel("a"));
            layout->addWidget(new QPushButton("Force computer to move"));
            layout->addWidget(new QProgressBar);
            layout->addWidget(new QTableWidget(2, 2));
            layout->addWidget(new QRadioButton("10"));
            layout->addWidget(new QSpinBox);
            window.setCentralWidget(panel);
            window.statusBar()->showMessage(" Score :");
            window.show();
            QDialog dialog(&window);
            dialog.show();
            // Styling happens when widgets are polished and shown, which needs the event loop to
            // run once.
            qApp->processEvents();
        }
        qApp->setStyleSheet(QString());
        qInstallMessageHandler(previous);
        EXPECT_TRUE(styleWarnings.isEmpty()) << styleWarnings.join('\n').toStdString();
    }
}

TEST(SkinBoards, SquareJpegPicturesDividedIntoWholeCells)
{
    const std::pair<BoardKind, int> kinds[] = {{BoardKind::Square8, 8}, {BoardKind::Square10, 10}, {BoardKind::Octagon, 10}};
    for (const QString& key : skinKeys())
        for (const auto& [kind, cells] : kinds) {
            SCOPED_TRACE(key.toStdString() + " " + skingen::boardFileName(kind));
            const QImage board = readImage(skinFile(key, skingen::boardFileName(kind)), "jpeg");
            EXPECT_EQ(board.width(), board.height());
            EXPECT_EQ(board.width() % cells, 0);
            EXPECT_GE(board.width() / cells, 64);
            // The picture size must be exactly cells times the generator's per-cell size, at least
            // 64 pixels per cell.
            EXPECT_EQ(board.width(), cells * skingen::squarePixels(kind));
        }
}

TEST(SkinBoards, OctagonCornersAreDrawnAsNotPlayable)
{
    for (const QString& key : skinKeys()) {
        SCOPED_TRACE(key.toStdString());
        const QImage octagon = readImage(skinFile(key, "board_octagon.jpg"), "jpeg");
        const QImage square = readImage(skinFile(key, "board_10x10.jpg"), "jpeg");
        int cut = 0;
        for (int row = 1; row <= 10; ++row)
            for (int col = 1; col <= 10; ++col) {
                if (!skingen::isCutSquare(BoardKind::Octagon, col, row))
                    continue;
                ++cut;
                // Compared with the playable cell diagonally inside its corner.
                const int refCol = col <= 5 ? 2 : 9, refRow = row <= 5 ? 2 : 9;
                ASSERT_FALSE(skingen::isCutSquare(BoardKind::Octagon, refCol, refRow));
                const double onOctagon = cellMean(octagon, 10, col, row).distance(cellMean(octagon, 10, refCol, refRow));
                const double onSquare = cellMean(square, 10, col, row).distance(cellMean(square, 10, refCol, refRow));
                EXPECT_GT(onOctagon, 30.0) << "cut cell " << col << "," << row;
                // Measuring the same cell pair on the plain 10x10 board shows how much the surface
                // itself varies. The octagon must differ more than three times as much, so texture
                // alone cannot pass the check.
                EXPECT_GT(onOctagon, 3.0 * onSquare) << "cut cell " << col << "," << row;
            }
        EXPECT_EQ(cut, 12);
        // The playable cells next to a cut keep the board's own surface.
        EXPECT_LT(cellMean(octagon, 10, 2, 2).distance(cellMean(square, 10, 2, 2)), 12.0);
    }
}

TEST(SkinStones, DiscsWithTransparentCornersAndOpaqueCentres)
{
    for (const QString& key : skinKeys()) {
        SCOPED_TRACE(key.toStdString());
        const QImage white = readImage(skinFile(key, "white.png"), "png");
        const QImage black = readImage(skinFile(key, "black.png"), "png");
        for (const QImage& stone : {white, black}) {
            EXPECT_TRUE(stone.hasAlphaChannel());
            EXPECT_EQ(stone.size(), QSize(skingen::StonePixels, skingen::StonePixels));
            EXPECT_TRUE(cornersTransparent(stone));
            EXPECT_EQ(qAlpha(stone.pixel(stone.width() / 2, stone.height() / 2)), 255);
            // The disc fills most of its picture.
            EXPECT_GT(opaquePixels(stone), stone.width() * stone.height() * 4 / 10);
        }
        const QPoint centre(white.width() / 2, white.height() / 2);
        EXPECT_GT(luminance(white.pixel(centre)), 200.0);
        EXPECT_LT(luminance(black.pixel(centre)), 80.0);
        for (const char* name : {"white_shadow.png", "black_shadow.png"}) {
            const QImage shadow = readImage(skinFile(key, name), "png");
            EXPECT_EQ(shadow.size(), white.size()) << name;
            EXPECT_TRUE(cornersTransparent(shadow)) << name;
            int strongest = 0;
            for (int y = 0; y < shadow.height(); ++y)
                for (int x = 0; x < shadow.width(); ++x) {
                    const QRgb c = shadow.pixel(x, y);
                    strongest = std::max(strongest, qAlpha(c));
                    // Every pixel must be dark in its colour channels, even where it is fully
                    // transparent.
                    ASSERT_LT(luminance(c), 40.0) << name << " is no shadow at " << x << "," << y;
                }
            // A soft shadow: visible, never solid.
            EXPECT_GT(strongest, 40) << name;
            EXPECT_LT(strongest, 255) << name;
        }
    }
}

TEST(SkinAnimation, FramesTurnWhiteIntoBlackEdgeOnInTheMiddle)
{
    for (const QString& key : skinKeys()) {
        SCOPED_TRACE(key.toStdString());
        const int count = frameCount(key, "anim");
        ASSERT_GE(count, 3);
        // An odd count leaves one middle frame, at index count/2, where the disc is edge-on.
        EXPECT_EQ(count % 2, 1) << "no edge-on middle frame";
        EXPECT_EQ(frameCount(key, "anim_shadow"), count);
        // frameCount already proves that frame count is missing; this also rules out numbering
        // that resumes one step after it.
        EXPECT_FALSE(QFile::exists(skinFile(key, QString("anim_%1.png").arg(count + 1, 2, 10, QChar('0')))))
            << "a gap in the frame numbers";

        const QImage white = readImage(skinFile(key, "white.png"), "png");
        const QImage black = readImage(skinFile(key, "black.png"), "png");
        // The flip starts and ends on the stones the board shows at rest.
        EXPECT_EQ(frame(key, "anim", 0), white);
        EXPECT_EQ(frame(key, "anim", count - 1), black);

        const int full = opaquePixels(white);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const QImage picture = frame(key, "anim", i);
            const QImage shadow = frame(key, "anim_shadow", i);
            EXPECT_EQ(picture.size(), white.size());
            EXPECT_EQ(shadow.size(), white.size());
            EXPECT_TRUE(picture.hasAlphaChannel());
            EXPECT_TRUE(cornersTransparent(picture));
            EXPECT_TRUE(cornersTransparent(shadow));
            EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 255);
            // The view shows shadow i with disc frame count-1-i, so both
            // halves of the flip must throw the same shadow.
            EXPECT_LE(maxAlphaDifference(shadow, frame(key, "anim_shadow", count - 1 - i)), 2);
        }
        // Turning over, the disc narrows to its edge and widens again.
        EXPECT_LT(opaquePixels(frame(key, "anim", count / 2)), full / 3);
        EXPECT_LT(opaquePixels(frame(key, "anim", count / 4)), full);
        // The white face shows before the middle, the black one after it.
        const QPoint centre(white.width() / 2, white.height() / 2);
        // Example with 9 frames: frames 0–2 must look white and 6–8 black, while 3, 4 and 5 around
        // the edge-on middle frame 4 are not checked for colour.
        for (int i = 0; i < count / 2 - 1; ++i)
            EXPECT_GT(luminance(frame(key, "anim", i).pixel(centre)), 150.0) << i;
        for (int i = count / 2 + 2; i < count; ++i)
            EXPECT_LT(luminance(frame(key, "anim", i).pixel(centre)), 100.0) << i;
    }
}

TEST(SkinGenerator, SameBoardOnEveryRun)
{
    // Fixed seeds: drawing again gives the very bytes the build wrote.
    const std::string key = skingen::skinInfos().front().key;
    const QImage board = skingen::boardPicture(key, BoardKind::Octagon);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The generator must be deterministic, and the JPEG encoder with the same quality must give
    // the very bytes the build wrote.
    ASSERT_TRUE(board.save(&buffer, "JPG", skingen::JpegQuality));
    QFile file(skinFile(QString::fromStdString(key), "board_octagon.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == bytes);
}

TEST(SkinGenerator, UnknownSkinAndUnwritableFolderAreErrors)
{
    EXPECT_THROW(skingen::styleSheet("no-such-skin"), std::runtime_error);
    // A path under a regular file can never be created as a folder, so writing there must throw.
    const QString blocked = SkinsDir + "/skins.txt/inside";
    EXPECT_THROW(skingen::writeSkin(blocked, skingen::skinInfos().front().key), std::runtime_error);
}

TEST(SkinGenerator, RemovesOnlyFoldersOfSkinsThatAreGone)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QDir dir(out.path());
    const QString current = QString::fromStdString(skingen::skinInfos().front().key);
    for (const QString& name : {QString("retired"), current, QString("notes")})
        ASSERT_TRUE(dir.mkpath(name));
    for (const QString& path : {QString("retired/skin.ini"), current + "/skin.ini", QString("notes/readme.txt")}) {
        QFile file(dir.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The test expects only a folder that holds a skin.ini and is no longer in the skin list to be
    // removed. A current skin and a folder without skin.ini are both left alone.
    skingen::removeStaleSkins(out.path());
    EXPECT_FALSE(dir.exists("retired"));
    EXPECT_TRUE(dir.exists(current + "/skin.ini"));
    EXPECT_TRUE(dir.exists("notes/readme.txt"));
}

} // namespace

int main(int argc, char** argv)
{
    // Widgets are styled without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication must exist before any widget or qApp use. It also removes the Qt options it
    // recognises from argc and argv, so the test framework sees only the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
