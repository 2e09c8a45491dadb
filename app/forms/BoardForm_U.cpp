/*
 * Implements the board view. ReadSkin gathers a skin from MainData and checks every picture
 * against one shared budget; ApplySkin installs it, and ResizeBoard fits the board, stones and
 * flip frames to the view through ScaleStones and LoadAnimation. All drawing goes into the
 * off-screen Image, which restarts from Background each time, and paintEvent copies or stretches
 * Image into the widget. Flip animations run on a 20 ms timer that redraws Image from Flips ticks,
 * and DrawBoard waits while one runs. Mouse positions map to cells through TBoardGeometry; clicks
 * either report a move through OnMove or edit squares in setup mode.
 */
#include "BoardForm_U.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <stdexcept>

#include "Bitmap32.h"
#include "BoardGeometry.h"
#include "GameInfo.h"
#include "MainData_U.h"
#include "OthelloEngine.h"
#include "SkinPicture.h"

namespace kelvaris {

namespace {

// Under the default rounding mode, halves go to the even integer: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

[[noreturn]] void Fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

} // namespace

TBoardForm::TBoardForm(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    // paintEvent covers every pixel itself, filling whatever lies beyond the board, so Qt need not
    // erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    PlayTimer = new QTimer(this);
    // Each 20 ms tick draws one step of the flip animation, about 50 steps a second.
    PlayTimer->setInterval(20);
    PlayTimer->setTimerType(Qt::PreciseTimer);
    connect(PlayTimer, &QTimer::timeout, this, [this] { PlayTimerTimer(); });
}

TBoardForm::~TBoardForm() { PlayTimer->stop(); }

void TBoardForm::SetGame(TGameInfo* game) { Game = game; }

// Reading comes before applying, so a skin that fails any check throws before anything of the
// current skin has changed.
void TBoardForm::LoadSkin(int boardType, int skinId) { ApplySkin(ReadSkin(boardType, skinId)); }

TBoardSkin TBoardForm::ReadSkin(int boardType, int skinId)
{
    if (!MainData) Fail("the skin database is not open");
    if (boardType != BoardType8x8 && boardType != BoardType10x10 && boardType != BoardTypeOctagon)
        Fail(QString("no board of type %1").arg(boardType));

    const auto skin = MainData->SearchSkin(skinId);
    if (!skin) Fail(QString("Skins.qdb: no skin %1").arg(skinId));
    const auto boards = MainData->SearchBoardSkins(skin->BoardSkinId);
    if (!boards) Fail(QString("Skins.qdb: no board pictures %1 for skin %2").arg(skin->BoardSkinId).arg(skinId));
    const auto stones = MainData->SearchStones(skin->StonesId);
    if (!stones) Fail(QString("Skins.qdb: no stones %1 for skin %2").arg(skin->StonesId).arg(skinId));

    const QString where = QString("Skins.qdb: skin %1").arg(skinId);
    TBoardSkin s;
    s.BoardType = boardType;
    // Factor is a percentage of a cell, so 85 gives 0.85, which later multiplies the cell size
    // when the stones are scaled.
    s.StoneFactor = skin->Factor / 100.0;
    s.HasAnimation = stones->Animation == 1;
    s.HasShadows = stones->Shadows == 1;
    s.AnimationId = stones->AnimationId;
    // Each kind has a picture of its own: the message says which one failed.
    const char* const boardName = boardType == BoardType8x8     ? " board 8x8"
                                  : boardType == BoardType10x10 ? " board 10x10"
                                                                : " board octagon";
    // Every picture within its bounds, and all of them within the skin's.
    TSkinBudget budget;
    s.BoardPicture = ReadSkinPicture(boards->Board(boardType), TSkinPictureKind::Board, budget, where + boardName);
    s.WhiteStone = ReadSkinPicture(stones->White, TSkinPictureKind::Stone, budget, where + " white stone");
    s.BlackStone = ReadSkinPicture(stones->Black, TSkinPictureKind::Stone, budget, where + " black stone");
    if (s.HasAnimation) {
        // One frame more than allowed is asked for, so that reading 33 frames tells an over-long
        // animation apart from one of exactly MaxFlipFrames without reading it all.
        const auto frames = MainData->SearchAnimation(stones->AnimationId, MaxFlipFrames + 1);
        if (frames.size() > std::size_t{MaxFlipFrames})
            Fail(QString("%1: its flip animation has more than the %2 frames an animation may have")
                     .arg(where)
                     .arg(MaxFlipFrames));
        // Every frame draws on the same budget. A shadow is read for each frame only when the
        // stones have shadows, so ShadowFrames matches Frames index for index.
        for (const auto& f : frames) {
            s.Frames.push_back(
                ReadSkinPicture(f.Image, TSkinPictureKind::Stone, budget, where + QString(" frame %1").arg(f.Counter)));
            if (s.HasShadows)
                s.ShadowFrames.push_back(ReadSkinPicture(f.ShadowImage, TSkinPictureKind::Stone, budget,
                                                         where + QString(" shadow %1").arg(f.Counter)));
        }
    }
    return s;
}

void TBoardForm::ApplySkin(TBoardSkin skin)
{
    // Release the frames first: a tick that comes meanwhile ends the animation.
    Frames.clear();
    ShadowFrames.clear();
    StoneFactor = skin.StoneFactor;
    BoardType = skin.BoardType;
    // The square kinds use their type value as the side; the octagon is laid on a 10-cell grid.
    BoardSize = skin.BoardType == BoardTypeOctagon ? 10 : skin.BoardType;
    BoardPicture = std::move(skin.BoardPicture);
    // Background starts as the unscaled picture, and the stones are scaled to it.
    Background = BoardPicture;
    HasAnimation = skin.HasAnimation;
    HasShadows = skin.HasShadows;
    AnimationId = skin.AnimationId;
    WhiteStone = std::move(skin.WhiteStone);
    BlackStone = std::move(skin.BlackStone);
    FrameSources = std::move(skin.Frames);
    ShadowSources = std::move(skin.ShadowFrames);
    // Usable at once at the picture's own size; ResizeBoard fits it to the view.
    ScaleStones();
    LoadAnimation();
    Image = Background;
    // Zeroing the view size makes ViewSize fall back to Image's size, and the next ResizeBoard
    // cannot return early for an unchanged size.
    ViewW = ViewH = 0;
}

void TBoardForm::ResizeBoard(int w, int h, bool smooth)
{
    // A smooth request always redoes the scaling; a fast request for the size already shown is
    // skipped.
    if (!smooth && w == ViewW && h == ViewH) return;
    ViewW = std::max(w, 0);
    ViewH = std::max(h, 0);
    resize(ViewW, ViewH);
    if (BoardPicture.isNull()) return;
    // A view wider than the picture keeps the picture at its own size for paintEvent to stretch,
    // so only shrinking goes through ScaleBitmap.
    if (ViewW > BoardPicture.width()) {
        // The view stretches the picture when it paints.
        Background = BoardPicture;
    } else {
        Background = ScaleBitmap(BoardPicture, ViewH, ViewW, smooth, 1.0);
    }
    Image = Background;
    ScaleStones();
    LoadAnimation();
    update();
}

void TBoardForm::ScaleStones()
{
    // Cells are measured on Background, the picture the stones are drawn into: an 800-pixel board
    // of 8 cells gives 100-pixel cells, and a factor of 0.85 gives 85-pixel stones.
    const double cw = double(Background.width()) / BoardSize, ch = double(Background.height()) / BoardSize;
    WhiteStoneScaled = ScaleBitmap(WhiteStone, ch, cw, true, StoneFactor);
    BlackStoneScaled = ScaleBitmap(BlackStone, ch, cw, true, StoneFactor);
}

void TBoardForm::LoadAnimation()
{
    // The frames are rebuilt from the unscaled FrameSources, so repeated resizes never scale a
    // frame that is already scaled.
    Frames.clear();
    ShadowFrames.clear();
    if (!HasAnimation) return;
    const double cw = double(Background.width()) / BoardSize, ch = double(Background.height()) / BoardSize;
    for (const QImage& f : FrameSources) Frames.push_back(ScaleBitmap(f, ch, cw, true, StoneFactor));
    if (HasShadows)
        for (const QImage& f : ShadowSources) ShadowFrames.push_back(ScaleBitmap(f, ch, cw, true, StoneFactor));
}

QSize TBoardForm::ViewSize() const
{
    if (ViewW > 0 && ViewH > 0) return {ViewW, ViewH};
    return Image.size();
}

// ---- drawing

void TBoardForm::DrawStoneAt(QPainter& p, int x, int y, const QImage* bitmap, bool frame, QRgb frameColour, bool shadow)
{
    // The geometry comes from Background because Image, the picture being drawn into, has its
    // size.
    const TBoardGeometry g(Background.width(), Background.height(), BoardSize);
    const int px = g.CentreX(x), py = g.CentreY(y);
    if (bitmap && !bitmap->isNull()) {
        // The bitmap is centred on the cell centre: an 85-pixel stone at centre 150 starts at 150
        // - 42.5 = 107.5, which rounds to 108.
        int left = RoundEven(px - bitmap->width() / 2.0), top = RoundEven(py - bitmap->height() / 2.0);
        // The shadow is offset 2 pixels right and down from where the stone sits.
        if (shadow) {
            left += 2;
            top += 2;
        }
        BlendDraw(p, left, top, *bitmap);
    }
    // The marker is two nested outlines, [px-3, px+3) and [px-4, px+4), 6 and 8 pixels wide. It is
    // never drawn in setup mode.
    if (frame && !SetupMode)
        for (int d = 3; d <= 4; ++d) FrameRectS(p, px - d, py - d, px + d, py + d, frameColour);
}

void TBoardForm::DrawSquare(QPainter& p, int x, int y, int8_t value)
{
    // Any value other than Black or White leaves the square as the background shows it.
    const QImage* stone = value == Black ? &BlackStoneScaled : value == White ? &WhiteStoneScaled : nullptr;
    if (!stone) return;
    const bool last = Game && CellOf(x, y, BoardSize) == Game->LastMove;
    DrawStoneAt(p, x, y, stone, last, LastMoveColour, false);
}

void TBoardForm::DrawStones(QPainter& p)
{
    // Columns and rows run 1 to BoardSize. Game must be set; every caller checks it first.
    for (int y = 1; y <= BoardSize; ++y)
        for (int x = 1; x <= BoardSize; ++x) DrawSquare(p, x, y, Game->GetSquare(x, y));
}

void TBoardForm::DrawLegalMoves(QPainter& p)
{
    // Without an engine there is no move list, so no legal moves are marked.
    if (!Game->Engine) return;
    // One move list serves every cell.
    TMoveList list;
    Game->Engine->GenerateMovesHashed(list);
    for (const TMoveRecord* m = list.First(); m; m = m->Next) {
        int x, y;
        Game->SquareToXY(m->Square, x, y);
        DrawStoneAt(p, x, y, nullptr, true, LegalMoveColour, false);
    }
}

void TBoardForm::DrawBoard(bool showLegal)
{
    if (!Game) return;
    // The drawing waits for a running animation; its timer ends it.
    while (Animating) {
        // Only the timer ends an animation; without it, waiting would never end.
        if (!PlayTimer->isActive()) {
            Animating = false;
            break;
        }
        // WaitForMoreEvents blocks until an event arrives, so the timer's ticks run here and end
        // the animation.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // Game is checked again because the events handled while waiting may have called SetGame.
    if (!Game) return;
    Image = Background;
    if (!Image.isNull()) {
        QPainter p(&Image);
        DrawStones(p);
        if (showLegal) DrawLegalMoves(p);
    }
    update();
    Drawn = true;
}

void TBoardForm::ShowAnalysis(const TAnalysisResults& results, int highlight)
{
    if (!Game) return;
    Image = Background;
    if (!Image.isNull()) {
        QPainter p(&Image);
        DrawStones(p);
        DrawLegalMoves(p);
        const TBoardGeometry g(Background.width(), Background.height(), BoardSize);
        const double cw = g.CellWidth(), ch = g.CellHeight();
        const QFont font = AnalysisFont(std::min(cw, ch));
        p.setFont(font);
        const QFontMetrics fm(font);
        const int h = fm.height();
        // Only cells with a search depth get text. Cells whose coordinates fall outside the board
        // grid are skipped.
        for (int s = 0; s < BoardCells; ++s) {
            if (results[s].Depth <= 0) continue;
            int x, y;
            Game->SquareToXY(s, x, y);
            if (x < 1 || x > BoardSize || y < 1 || y > BoardSize) continue;
            // The highlighted cell's figures are white; all others are yellow.
            p.setPen(s == highlight ? QColor(255, 255, 255) : QColor(255, 255, 0));
            const QString t1 = QString::fromStdString(ScoreText(results[s].Score));
            const QString t2 = QString::fromStdString(DepthText(results[s].Depth));
            const int w1 = fm.horizontalAdvance(t1), w2 = fm.horizontalAdvance(t2);
            // Text positions name the top-left corner; the painter wants the baseline.
            p.drawText(AnalysisTextLeft(x, cw, w1), AnalysisScoreTop(y, ch, h) + fm.ascent(), t1);
            p.drawText(AnalysisTextLeft(x, cw, w2), AnalysisDepthTop(y, ch, h) + fm.ascent(), t2);
        }
    }
    update();
}

QFont TBoardForm::AnalysisFont(double cell)
{
    QFont font;
    font.setBold(true);
    // The pixel size is a fifth of the cell, but never below 8: a 100-pixel cell gives 20, and a
    // 30-pixel cell gives 8.
    font.setPixelSize(std::max(8, RoundEven(cell / 5)));
    return font;
}

int TBoardForm::MinimumFiguresCell()
{
    // Asked at every resize of the window; the font it measures stays.
    static const int cell = [] {
        // The answer is the smallest cell, from 8 up to 199, in which "-88.88" fits with 2 pixels
        // to spare and the score and depth lines stack inside the cell without overlapping. The
        // result is 200 when none does. The static computes it only on the first call.
        for (int c = 8; c < 200; ++c) {
            const QFontMetrics fm(AnalysisFont(c));
            const int w = fm.horizontalAdvance(QStringLiteral("-88.88")), h = fm.height();
            const int score = AnalysisScoreTop(1, c, h), depth = AnalysisDepthTop(1, c, h);
            if (w + 2 <= c && score >= 0 && depth >= score + h && depth + h <= c) return c;
        }
        return 200;
    }();
    return cell;
}

void TBoardForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QSize view = ViewSize();
    // Without a game there is no board to show, only pictures not yet fitted.
    if (Image.isNull() || !Game) {
        p.fillRect(rect(), palette().window());
        return;
    }
    // At the same size, Image is copied pixel for pixel. Otherwise it is stretched smoothly, as it
    // is when ResizeBoard left the picture unscaled.
    if (view == Image.size()) {
        p.drawImage(0, 0, Image);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), view), Image);
    }
    // Whatever lies beyond the board when the host makes the view larger.
    if (width() > view.width()) p.fillRect(view.width(), 0, width() - view.width(), height(), palette().window());
    if (height() > view.height())
        p.fillRect(0, view.height(), view.width(), height() - view.height(), palette().window());
}

// ---- animation

void TBoardForm::StartFlipAnimation(int move)
{
    if (!Game || !Game->Engine || !HasAnimation || !AnimationEnabled || Frames.empty()) return;
    TMoveList list;
    Game->Engine->GenerateMovesHashed(list);
    const TMoveRecord* record = nullptr;
    // The record is the last one whose square is the move, and stays null when the move is not in
    // the list.
    for (const TMoveRecord* m = list.First(); m; m = m->Next)
        if (m->Square == move) record = m;
    Flips.Start(record, Game->Engine->SideToMove);
    Animating = true;
    PlayTimer->start();
}

void TBoardForm::EndAnimation()
{
    PlayTimer->stop();
    Animating = false;
}

void TBoardForm::PlayTimerTimer()
{
    // A tick that arrives after the animation has ended only stops the timer.
    if (!Animating) {
        PlayTimer->stop();
        return;
    }
    // When anything the drawing needs is gone, such as the frames ApplySkin clears, the animation
    // ends instead of drawing.
    if (!Game || !Game->Engine || Frames.empty() || Background.isNull()) {
        EndAnimation();
        return;
    }
    std::vector<TFlipPicture> pictures;
    const int f = FrameCount();
    // Shadows are used only when there is one shadow per frame.
    const bool shadows = HasShadows && static_cast<int>(ShadowFrames.size()) == f;
    // Tick fills in what to draw this step and returns whether more steps remain.
    const bool active = Flips.Tick(Game->Engine->Board, f, shadows, pictures);
    Image = Background;
    {
        QPainter p(&Image);
        for (const TFlipPicture& pic : pictures) {
            int x, y;
            Game->SquareToXY(pic.Cell, x, y);
            const auto stone = [this](int8_t c) { return c == Black ? &BlackStoneScaled : &WhiteStoneScaled; };
            // The layers go from bottom to top: the placed stone with its marker, the flip frame,
            // its shadow, then the settled stone.
            if (pic.PlacedStone) DrawStoneAt(p, x, y, stone(pic.PlacedStone), true, LastMoveColour, false);
            if (pic.Frame >= 0) DrawStoneAt(p, x, y, &Frames[pic.Frame], false, 0, false);
            if (pic.ShadowFrame >= 0) DrawStoneAt(p, x, y, &ShadowFrames[pic.ShadowFrame], false, 0, true);
            if (pic.Stone) DrawStoneAt(p, x, y, stone(pic.Stone), false, 0, false);
        }
    }
    update();
    if (!active) EndAnimation();
}

// ---- mouse

bool TBoardForm::PixelToSquare(int x, int y, int& col, int& row) const
{
    // Mouse positions are in widget pixels, so the shown size is used, not Background's size.
    const QSize view = ViewSize();
    return TBoardGeometry(view.width(), view.height(), BoardSize).PixelToCell(x, y, col, row);
}

bool TBoardForm::SquareUnder(const QPointF& pos, int& square) const
{
    int col, row;
    // floor keeps a position such as -0.5 at -1, where truncation would give 0 and land it on the
    // first cell.
    if (!PixelToSquare(static_cast<int>(std::floor(pos.x())), static_cast<int>(std::floor(pos.y())), col, row))
        return false;
    square = CellOf(col, row, BoardSize);
    return true;
}

void TBoardForm::mouseMoveEvent(QMouseEvent* event)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    int sq = 0;
    // The hand cursor shows over legal moves, or over any square inside the board in setup mode,
    // and never while an animation runs.
    if (Game && Game->Engine && !Animating && SquareUnder(event->position(), sq)) {
        if (SetupMode) {
            if (Game->Squares[sq] != Outside) shape = Qt::PointingHandCursor;
        } else if (!Game->MustPass() && Game->IsLegalMove(sq)) {
            shape = Qt::PointingHandCursor;
        }
    }
    // The cursor is set only when its shape changes.
    if (cursor().shape() != shape) setCursor(shape);
    QWidget::mouseMoveEvent(event);
}

void TBoardForm::mousePressEvent(QMouseEvent* event)
{
    // Clicks are ignored while a flip animation runs.
    if (!Game || Animating) return;
    int sq = 0;
    if (SetupMode) {
        // Any button places the chosen disc.
        if (SquareUnder(event->position(), sq) && Game->Squares[sq] != Outside) {
            // The square takes the chosen setup disc, and the board is redrawn without legal-move
            // markers.
            Game->Squares[sq] = SetupStone;
            DrawBoard(false);
        }
        return;
    }
    if (event->button() != Qt::LeftButton || !Game->Engine) return;
    // When the side to move must pass, any left click passes, wherever it lands, even outside the
    // board.
    if (Game->MustPass()) {
        if (OnMove) OnMove(this, PassMove);
        return;
    }
    if (SquareUnder(event->position(), sq) && Game->IsLegalMove(sq) && OnMove) OnMove(this, sq);
}

// ---- setup

void TBoardForm::ClearBoardForSetup()
{
    if (!Game) return;
    Game->ClearSquares();
    DrawBoard(false);
}

void TBoardForm::GetBoardBytes(TBoard& board) const
{
    // Without a game, board is left as it was.
    if (Game) board = Game->Squares;
}

} // namespace kelvaris
