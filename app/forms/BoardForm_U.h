// The board view: draws the bound game's board from the skin's pictures,
// scales them to the view, marks legal moves and the last move, plays the
// flip animation of a move, overlays analysis results, and turns clicks into
// moves, or in setup mode places discs on the game's board copy.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "AnalysisResult.h"
#include "BoardTypes.h"
#include "FlipAnimation.h"

class QPainter;
class QTimer;

namespace kelvaris {

class TGameInfo;

// The pictures of one skin for one board kind, decoded and checked, ready
// to be shown.
struct TBoardSkin {
    int BoardType = 8;
    double StoneFactor = 1.0;
    bool HasAnimation = false;
    bool HasShadows = false;
    int AnimationId = 0;
    QImage BoardPicture, WhiteStone, BlackStone;
    std::vector<QImage> Frames, ShadowFrames; // at their own size
};

// (sender, move): a square number or PassMove.
using TBoardMoveEvent = std::function<void(QObject* sender, int move)>;

class TBoardForm : public QWidget {
    Q_OBJECT
public:
    // The mark colours, opaque so that they show on a 32-bit picture.
    static constexpr QRgb LegalMoveColour = 0xFF000001u;
    static constexpr QRgb LastMoveColour = 0xFF0000E6u;

    explicit TBoardForm(QWidget* parent = nullptr);
    ~TBoardForm() override;

    // Binds the game whose board is shown (not owned; null unbinds).
    // Nothing draws, animates or answers a click while no game is bound.
    void SetGame(TGameInfo* game);

    // Pictures of skin skinId for board type 8, 10 or 88 from the skin
    // database (the global MainData). ResizeBoard fits them to the view.
    // Throws std::runtime_error for a missing row, a picture that does not
    // decode whole or pictures beyond their bounds (SkinPicture.h); the view
    // then keeps no half-loaded skin.
    void LoadSkin(int boardType, int skinId);
    // LoadSkin in two steps, so that a caller can read every part of a
    // change before it changes anything: ReadSkin throws as LoadSkin does
    // and changes nothing; ApplySkin cannot fail.
    static TBoardSkin ReadSkin(int boardType, int skinId);
    void ApplySkin(TBoardSkin skin);

    // Fits the view to w x h pixels: the board picture scaled into it
    // (nearest-neighbour unless smooth), or stretched by the view when w is
    // wider than the picture; stones and frames scaled to the new cell.
    // Without smooth, the same size again does nothing.
    void ResizeBoard(int w, int h, bool smooth);

    // Redraws the whole view; the legal-move marks when showLegal. Waits,
    // pumping events, while an animation runs.
    void DrawBoard(bool showLegal);

    // Starts animating move for the bound game's side to move, before the
    // move is played. Animating stays false with no game, animation off or
    // no frames; a move not in the list ends at the first tick.
    void StartFlipAnimation(int move);

    // Redraws with score and depth on every cell of depth above 0, the
    // highlighted cell's texts in white, the others' in yellow.
    void ShowAnalysis(const TAnalysisResults& results, int highlight);
    // The figures' font in cells of `cell` pixels.
    static QFont AnalysisFont(double cell);
    // The least cell in pixels in which the usual figures fit: a score such
    // as -88.88 within the cell's width, score and depth one above the other.
    static int MinimumFiguresCell();

    // Empties every cell of the game's board copy that is not Outside and redraws.
    void ClearBoardForSetup();
    // The bound game's board copy; board is left alone with no game.
    void GetBoardBytes(TBoard& board) const;

    // Column and row (1..N) under view pixel (x, y); false outside the board.
    bool PixelToSquare(int x, int y, int& col, int& row) const;

    // One step of the 20 ms animation timer.
    void PlayTimerTimer();

    int SquareWidth() const { return BoardSize > 0 ? Background.width() / BoardSize : 0; }
    int SquareHeight() const { return BoardSize > 0 ? Background.height() / BoardSize : 0; }
    // The picture as drawn, in its own pixels (the picture's size when the
    // view stretches it), and the view size it is shown at.
    const QImage& Bitmap() const { return Image; }
    QSize ViewSize() const;
    int FrameCount() const { return static_cast<int>(Frames.size()); }
    const TFlipAnimation& Animation() const { return Flips; }

    double StoneFactor = 1.0;
    bool HasAnimation = false;
    bool HasShadows = false;
    int AnimationId = 0;
    QImage WhiteStone, WhiteStoneScaled;
    QImage BlackStone, BlackStoneScaled;
    bool SetupMode = false;
    int8_t SetupStone = Black;
    QImage BoardPicture;
    QImage Background;
    std::vector<QImage> Frames, ShadowFrames;
    TGameInfo* Game = nullptr;
    bool Drawn = false;
    int BoardSize = 8;
    TBoardMoveEvent OnMove;
    bool Animating = false;
    bool AnimationEnabled = true;
    QTimer* PlayTimer = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ScaleStones();
    void LoadAnimation();
    void DrawStoneAt(QPainter& p, int x, int y, const QImage* bitmap, bool frame, QRgb frameColour, bool shadow);
    void DrawSquare(QPainter& p, int x, int y, int8_t value);
    void DrawStones(QPainter& p);
    void DrawLegalMoves(QPainter& p);
    void EndAnimation();
    bool SquareUnder(const QPointF& pos, int& square) const;

    QImage Image;                     // what the view shows
    std::vector<QImage> FrameSources; // decoded frames at their own size
    std::vector<QImage> ShadowSources;
    TFlipAnimation Flips;
    int BoardType = 8;
    int ViewW = 0, ViewH = 0;
};

} // namespace kelvaris
