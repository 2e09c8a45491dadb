// The program's style sheet for one skin: every window, menu, panel, status
// bar and dialog in the skin's colours. Object names are those of the
// program's own widgets where one needs a look of its own.
#include "SkinDefs.h"

#include <utility>

namespace skingen {

namespace {

// Holds the whole style sheet with @name@ placeholders, which buildStyleSheet fills from one
// skin's palette and frame. Every placeholder needs a matching entry in the names table, or it
// must be one of the two frame sizes. Otherwise it stays in the output as literal text that Qt
// cannot parse as a colour. Rules that must look the same on every skin, such as the black
// coordinate letters or the hover tints, carry fixed values instead of placeholders. Rules on
// object names only take effect on widgets that bear those names.
const char* const Template = R"(QWidget {
    color: @text@;
    selection-background-color: @accent@;
    selection-color: @accentText@;
}
QMainWindow, QDialog, #SplashScreen {
    background-color: @window@;
}
QMainWindow::separator {
    background: @border@;
    width: 3px;
    height: 3px;
}

/* Menus */
QMenuBar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @barTop@, stop:1 @barBottom@);
    color: @barText@;
    border-bottom: 1px solid @border@;
    padding: 2px 4px;
}
QMenuBar::item {
    background: transparent;
    color: @barText@;
    padding: 4px 10px;
    border-radius: 4px;
}
QMenuBar::item:selected {
    background: rgba(255, 255, 255, 36);
}
QMenuBar::item:pressed {
    background: @accent@;
    color: @accentText@;
}
QMenu {
    background-color: @menu@;
    color: @menuText@;
    border: 1px solid @border@;
    padding: 4px;
}
QMenu::item {
    padding: 5px 26px 5px 28px;
    border-radius: 3px;
    background: transparent;
}
QMenu::item:selected {
    background-color: @accent@;
    color: @accentText@;
}
QMenu::item:disabled {
    color: @textDim@;
}
QMenu::separator {
    height: 1px;
    background: @border@;
    margin: 4px 10px;
}

/* Tool bar with the engine and skin buttons */
QToolBar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @barBottom@, stop:1 @barTop@);
    border: none;
    border-bottom: 1px solid @border@;
    padding: 2px;
    spacing: 4px;
}
QToolBar QToolButton {
    color: @barText@;
    background: transparent;
    border: 1px solid transparent;
    border-radius: 4px;
    padding: 3px 10px;
}
QToolBar QToolButton:hover {
    background: rgba(255, 255, 255, 30);
    border-color: rgba(255, 255, 255, 60);
}
QToolBar QToolButton:pressed, QToolBar QToolButton:checked {
    background: @accent@;
    color: @accentText@;
}

/* Status bars */
QStatusBar {
    background: @panelAlt@;
    color: @text@;
    border-top: 1px solid @border@;
}
QStatusBar::item {
    border: none;
}
QStatusBar QLabel {
    color: @text@;
    padding: 1px 6px;
    border-right: 1px solid @border@;
}

/* Panels */
QGroupBox {
    background-color: @panel@;
    border: 1px solid @border@;
    border-radius: 6px;
    margin-top: 22px;
    padding: 6px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 8px;
    padding: 2px 10px;
    color: @titleText@;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @titleTop@, stop:1 @titleBottom@);
    border-radius: 4px;
}
QDockWidget {
    color: @titleText@;
}
QDockWidget::title {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @titleTop@, stop:1 @titleBottom@);
    padding: 4px 8px;
}
#pnlGameInformations {
    background-color: @panel@;
}
#spPaintPanel {
    background: transparent;
    border: none;
}
QLabel {
    background: transparent;
}
QLabel:disabled {
    color: @textDim@;
}
/* Coordinates around the board: small key caps, black letters on every skin */
#spLabelPanel > QLabel {
    color: #000000;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @coordTop@, stop:1 @coordBottom@);
    border: 1px solid rgba(0, 0, 0, 70);
    border-radius: 3px;
}
/* The clocks */
QLabel#spBlackTime, QLabel#spWhiteTime {
    background-color: @clock@;
    color: @clockText@;
    font-family: "DejaVu Sans Mono", "Liberation Mono", monospace;
    font-size: 14px;
    font-weight: bold;
    border: 1px solid @border@;
    border-radius: 4px;
    padding: 2px 8px;
}
QLabel#spSkinLinkLabel1, QLabel#spSkinLinkLabel2 {
    color: @link@;
}
QLabel#spMessage {
    background-color: @panel@;
    border: 1px solid @border@;
    border-radius: 4px;
    padding: 8px;
}

/* Buttons */
QPushButton, QToolButton {
    color: @buttonText@;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonTop@, stop:1 @buttonBottom@);
    border: 1px solid @border@;
    border-radius: 5px;
    padding: 5px 14px;
    min-height: 18px;
}
QPushButton:hover, QToolButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonHoverTop@, stop:1 @buttonHoverBottom@);
    border-color: @accent@;
}
QPushButton:pressed, QToolButton:pressed {
    background: @buttonBottom@;
    padding-top: 6px;
    padding-bottom: 4px;
}
QPushButton:default {
    border: 2px solid @accent@;
}
QPushButton:disabled, QToolButton:disabled {
    color: @textDim@;
    border-color: @panelAlt@;
}
QPushButton#spBtnForce {
    color: @accentText@;
    background: @accent@;
    border: 1px solid @border@;
    font-weight: bold;
}
QPushButton#spBtnForce:hover {
    border: 2px solid @text@;
}

/* Progress of loading and learning */
QProgressBar {
    background: @input@;
    color: @inputText@;
    border: 1px solid @border@;
    border-radius: 5px;
    text-align: center;
    min-height: 16px;
}
QProgressBar::chunk {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @titleTop@, stop:1 @accent@);
    border-radius: 4px;
}

/* Move list */
QTableView, QTableWidget, QListView, QTreeView {
    background-color: @input@;
    alternate-background-color: @panelAlt@;
    color: @inputText@;
    gridline-color: @border@;
    border: 1px solid @border@;
    border-radius: 4px;
    selection-background-color: @accent@;
    selection-color: @accentText@;
}
QHeaderView::section {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @titleTop@, stop:1 @titleBottom@);
    color: @titleText@;
    padding: 3px 6px;
    border: none;
    border-right: 1px solid @border@;
}
QTableCornerButton::section {
    background: @titleBottom@;
    border: none;
}

/* Scroll bars */
QScrollBar:vertical {
    background: @panelAlt@;
    width: 12px;
    margin: 0;
    border: none;
}
QScrollBar:horizontal {
    background: @panelAlt@;
    height: 12px;
    margin: 0;
    border: none;
}
QScrollBar::handle:vertical {
    background: @border@;
    min-height: 24px;
    border-radius: 4px;
    margin: 2px;
}
QScrollBar::handle:horizontal {
    background: @border@;
    min-width: 24px;
    border-radius: 4px;
    margin: 2px;
}
QScrollBar::handle:hover {
    background: @accent@;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0;
    height: 0;
    border: none;
    background: none;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}

/* Edits, spin boxes and choices */
QLineEdit, QSpinBox, QComboBox, QTextEdit, QPlainTextEdit {
    background-color: @input@;
    color: @inputText@;
    border: 1px solid @border@;
    border-radius: 4px;
    padding: 3px 6px;
}
QLineEdit:focus, QSpinBox:focus, QComboBox:focus {
    border-color: @accent@;
}
QLineEdit:disabled, QSpinBox:disabled, QComboBox:disabled {
    color: @textDim@;
    background-color: @panelAlt@;
}
QSpinBox {
    padding-right: 20px;
}
QSpinBox::up-button, QSpinBox::down-button {
    subcontrol-origin: border;
    width: 18px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonTop@, stop:1 @buttonBottom@);
    border-left: 1px solid @border@;
}
QSpinBox::up-button {
    subcontrol-position: top right;
    border-top-right-radius: 4px;
}
QSpinBox::down-button {
    subcontrol-position: bottom right;
    border-bottom-right-radius: 4px;
}
QSpinBox::up-button:hover, QSpinBox::down-button:hover {
    background: @accent@;
}
/* Arrows as wedges of a conical gradient: a style sheet carries no pictures */
QSpinBox::up-arrow, QSpinBox::down-arrow {
    width: 9px;
    height: 5px;
}
QSpinBox::up-arrow {
    background: qconicalgradient(cx:0.5, cy:0, angle:0, stop:0 transparent, stop:0.68 transparent,
        stop:0.6801 @buttonText@, stop:0.82 @buttonText@, stop:0.8201 transparent, stop:1 transparent);
}
QSpinBox::down-arrow {
    background: qconicalgradient(cx:0.5, cy:1, angle:0, stop:0 transparent, stop:0.18 transparent,
        stop:0.1801 @buttonText@, stop:0.32 @buttonText@, stop:0.3201 transparent, stop:1 transparent);
}
QSpinBox::up-arrow:disabled, QSpinBox::down-arrow:disabled {
    background: transparent;
}
QComboBox QAbstractItemView {
    background-color: @menu@;
    color: @menuText@;
    selection-background-color: @accent@;
    selection-color: @accentText@;
}
QRadioButton, QCheckBox {
    background: transparent;
    spacing: 7px;
}
QRadioButton:disabled, QCheckBox:disabled {
    color: @textDim@;
}
QRadioButton::indicator, QCheckBox::indicator {
    width: 12px;
    height: 12px;
    border: 2px solid @border@;
    background-color: @input@;
}
QRadioButton::indicator {
    border-radius: 8px;
}
QCheckBox::indicator {
    border-radius: 3px;
}
QRadioButton::indicator:hover, QCheckBox::indicator:hover {
    border-color: @accent@;
}
QRadioButton::indicator:checked {
    background-color: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
        stop:0 @accent@, stop:0.55 @accent@, stop:0.7 @input@, stop:1 @input@);
    border-color: @accent@;
}
QCheckBox::indicator:checked {
    background-color: @accent@;
    border-color: @accent@;
}

QToolTip {
    background-color: @tooltip@;
    color: @tooltipText@;
    border: 1px solid @border@;
    padding: 4px;
}

/* The window frame: border, caption bar and caption buttons. Its two sizes
   reach the frame as properties; the border drawn is as wide as it is told. */
#SkinFrame {
    background: transparent;
    border-style: solid;
    border-width: @frameBorder@px;
    border-color: @frameLight@ @frameDark@ @frameDark@ @frameLight@;
    qproperty-borderWidth: @frameBorder@;
    qproperty-captionHeight: @captionHeight@;
}
#SkinCaptionBar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @captionTop@, stop:1 @captionBottom@);
    border-bottom: 1px solid @frameDark@;
}
QLabel#SkinCaptionTitle {
    color: @captionText@;
    font-weight: bold;
}
#SkinCaptionBar > QAbstractButton {
    color: @captionText@;
    background: transparent;
    border: 1px solid transparent;
    border-radius: 3px;
}
#SkinCaptionBar > QAbstractButton:hover {
    background: @captionHover@;
}
#SkinCaptionBar > QAbstractButton:pressed {
    background: @captionPressed@;
}
#SkinCaptionBar > QAbstractButton:disabled {
    background: transparent;
}
#SkinCaptionBar > #SkinCloseButton:hover {
    background: @closeHover@;
}
)";

} // namespace

// Turns one skin's UI palette and window frame into finished style-sheet text by plain text
// substitution into Template. The skin's own colours are all the result depends on. styleSheet in
// Skins.cpp puts a header comment in front of this text, and writeSkin saves that text as
// style.qss. The same skin therefore always yields the same sheet, byte for byte.
QString buildStyleSheet(const UiPalette& ui, const FrameLook& frame)
{
    // Maps each placeholder name to a skin field. The caption button names differ from their
    // fields: captionHover reads frame.buttonHover and captionPressed reads frame.buttonPressed.
    // The values are inserted verbatim, so each one must already be valid style-sheet colour
    // syntax, either a hex colour like "#2f7d4a" or an "rgba(255, 255, 255, 45)" form. Because
    // each name is matched with an @ on both sides, "@text@" never hits inside "@textDim@" and
    // "@accent@" never hits inside "@accentText@". Adding a placeholder to Template therefore
    // needs only a new pair here.
    const std::pair<const char*, const char*> names[] = {
        {"window", ui.window}, {"panel", ui.panel}, {"panelAlt", ui.panelAlt}, {"text", ui.text},
        {"textDim", ui.textDim}, {"border", ui.border}, {"accent", ui.accent}, {"accentText", ui.accentText},
        {"barTop", ui.barTop}, {"barBottom", ui.barBottom}, {"barText", ui.barText}, {"menu", ui.menu},
        {"menuText", ui.menuText}, {"buttonTop", ui.buttonTop}, {"buttonBottom", ui.buttonBottom},
        {"buttonHoverTop", ui.buttonHoverTop}, {"buttonHoverBottom", ui.buttonHoverBottom},
        {"buttonText", ui.buttonText}, {"input", ui.input}, {"inputText", ui.inputText},
        {"titleTop", ui.titleTop}, {"titleBottom", ui.titleBottom}, {"titleText", ui.titleText},
        {"clock", ui.clock}, {"clockText", ui.clockText}, {"coordTop", ui.coordTop},
        {"coordBottom", ui.coordBottom}, {"link", ui.link}, {"tooltip", ui.tooltip},
        {"tooltipText", ui.tooltipText}, {"frameLight", frame.light}, {"frameDark", frame.dark},
        {"captionTop", frame.captionTop}, {"captionBottom", frame.captionBottom}, {"captionText", frame.captionText},
        {"captionHover", frame.buttonHover}, {"captionPressed", frame.buttonPressed}, {"closeHover", frame.closeHover}};
    // The template is plain ASCII, so decoding it as UTF-8 changes nothing. The skin values are
    // decoded the same way below, so non-ASCII colour text would also pass through intact.
    QString sheet = QString::fromUtf8(Template);
    // The border width is an integer. It fills two places: the drawn border-width and the
    // borderWidth property the frame reads, so the border drawn and the width the frame reserves
    // always agree. A value of 5, for instance, yields "border-width: 5px" and
    // "qproperty-borderWidth: 5".
    sheet.replace("@frameBorder@", QString::number(frame.border));
    // The caption height appears only as a property for the frame, with no unit. For example, 26
    // gives "qproperty-captionHeight: 26".
    sheet.replace("@captionHeight@", QString::number(frame.caption));
    // Each replace changes every occurrence of its placeholder, not just the first, which matters
    // because colours like border and accent appear dozens of times. The @ delimiters keep the
    // substitutions independent, so the order of the table does not matter. A placeholder that is
    // misspelt in the table is simply never found, and nothing reports it.
    for (const auto& [name, value] : names)
        sheet.replace(QString("@%1@").arg(name), QString::fromUtf8(value));
    // Any placeholder that no entry matched is still present in the returned text.
    return sheet;
}

} // namespace skingen
