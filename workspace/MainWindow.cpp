/*
 * Builds and runs the main window: a decision selector above a pro list and a con list, each with
 * add/remove buttons, and a result line below. Construction sets up the menu bar and a content
 * area at designed geometry, creates the controls, fills the selector from the database and, on
 * first show, restores the window from the preferences. Selecting a decision reloads both lists
 * from one read of its row through FillList. Every list or selection change goes through
 * HandleMenuStatus, which enables buttons and menu entries and then redraws the result line from a
 * Verdict cached in mVerdict until a list is refilled. Resizes of the content area move the
 * controls by anchors taken from the designed size, and closing runs Globals::Defrag, saves the
 * window settings and requests the quit.
 */
#include "workspace/MainWindow.h"

#include "model/Database.h"
#include "model/DecisionStore.h"
#include "model/Settings.h"
#include "shell/AppEnvironment.h"
#include "shell/AppResources.h"
#include "shell/Globals.h"
#include "shell/MenuBar1.h"
#include "shell/QuitRequest.h"
#include "shell/SupMisc.h"
#include "shell/SupPrefs.h"
#include "workspace/AddRemoveButtons.h"
#include "workspace/DecisionListModel.h"
#include "workspace/ResultLabel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The window returned by Existing(). Being a QPointer, it turns null once the window is deleted,
// which WA_DeleteOnClose causes after a close.
QPointer<class MainWindow> sInstance;

// Result-line colours by verdict. The pro and con colours also tint the column headings once the
// window first opens.
const QColor kProColour(0x00, 0x80, 0x00);
const QColor kConColour(0xB1, 0x02, 0x02);
const QColor kUndecidedColour(0x00, 0x40, 0x80);

// Only WindowText changes, in a copy of the label's own palette, so every other role the label had
// stays as it was.
void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Font sizes are given in the designed pixel measure (one point per pixel),
// so the texts keep the proportions of the designed layout.
QFont SizedFont(const QFont& base, int size, bool bold)
{
    QFont font(base);
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

// The two-line rows of the reason lists: the list draws the background,
// the selection and the row picture; the reason text (bold, shortened with
// an ellipsis), the rating line and the mark of the current row are drawn
// here.
class ReasonRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row is kRowHeight tall whatever its text. The lists set uniform item sizes, so this
    // one hint sizes all rows.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(1, MainWindow::kRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The option is filled from the index so that opt.text holds the reason. It is then
        // emptied, so the style draws the background, the selection and the picture but no text.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QString reason = opt.text;
        opt.text.clear();
        // A selection fills the whole row, its picture included. The style's
        // own mark of the current row, a light fill over the text part,
        // would pass for a selection: the current row of the focused list is
        // outlined instead (below).
        opt.showDecorationSelected = true;
        // The focus flag is read before it is removed, so that the style draws no focus mark of
        // its own and the outline at the end of paint can stand in for it.
        const bool current = opt.state & QStyle::State_HasFocus;
        opt.state &= ~QStyle::State_HasFocus;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRect cell = opt.rect;
        const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        // The text column starts 5 pixels right of the style's text area, measured from the cell.
        // With the text area at cell.left + 40, left is 45, and in a 200-pixel cell limit is 155.
        // The limit is never negative and is used both to shorten the text and to clip it.
        const int left = (textArea.left() - cell.left()) + 5;
        const int limit = std::max(0, cell.width() - left);
        const bool selected = opt.state & QStyle::State_Selected;
        // Disabled lists take the disabled colour group. Selected rows take the highlighted text
        // colour, so the text stays readable on the selection fill.
        const QColor textColour = opt.palette.color(
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
            selected ? QPalette::HighlightedText : QPalette::Text);

        painter->save();
        painter->setPen(textColour);
        // Clipping to the cell keeps long text and the outline from spilling into neighbouring
        // rows.
        painter->setClipRect(cell);

        const QFont bold = SizedFont(opt.font, 12, true);
        painter->setFont(bold);
        // The reason shows on one line, cut with an ellipsis at the limit, with its baseline 19
        // pixels below the row top.
        const QString shown = QFontMetrics(bold).elidedText(reason, Qt::ElideRight, limit);
        painter->drawText(QPoint(cell.left() + left, cell.top() + 19), shown);

        const QFont plain = SizedFont(opt.font, 12, false);
        painter->setFont(plain);
        // The rating line may hold several lines, split at Globals::EndOfLine. Their baselines
        // fall 35, 47, 59 and so on pixels below the top. Each line is clipped to the text column
        // by intersection, so the clip to the cell still applies.
        const QStringList parts = index.data(MainWindow::RatingLineRole).toString().split(Globals::EndOfLine);
        for (int i = 0; i < parts.size(); ++i) {
            const int baseline = cell.top() + 35 + 12 * i;
            painter->save();
            painter->setClipRect(QRect(cell.left() + left, cell.top(), limit, cell.height()), Qt::IntersectClip);
            painter->drawText(QPoint(cell.left() + left, baseline), parts.at(i));
            painter->restore();
        }

        // Horizontal grid line.
        painter->setPen(opt.palette.color(QPalette::Midlight));
        // The grid line runs along the cell's bottom pixel row, inside the cell clip.
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());

        if (current) {
            // The outline takes the highlighted text colour over a selection and the highlight
            // colour otherwise, so it stands out on both. Its rectangle is inset by 1 and -2
            // because QRect's right and bottom edges are inclusive, which keeps the 1-pixel pen
            // inside the cell.
            painter->setPen(QPen(opt.palette.color(QPalette::Active, selected ? QPalette::HighlightedText
                                                                              : QPalette::Highlight),
                                 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(cell.adjusted(1, 1, -2, -2));
        }
        painter->restore();
    }
};

// Designed geometry of the content area.
struct Designed {
    // Positions and sizes at the designed content size, kDesignedWidth by kDesignedHeight.
    // ApplyAnchors derives the current geometry from each control's distances to these edges.
    int left, top, width, height;
};
constexpr Designed kProList{7, 84, 211, 264};
constexpr Designed kBtnPro{8, 360, 45, 20};
constexpr Designed kPmDecisions{7, 10, 314, 20};
constexpr Designed kConList{232, 84, 211, 264};
constexpr Designed kBtnDecision{331, 11, 45, 20};
constexpr Designed kBtnCon{398, 360, 45, 20};
constexpr Designed kLblPro{8, 59, 210, 20};
constexpr Designed kLblCon{231, 59, 212, 20};
constexpr Designed kLblResult{65, 358, 321, 35};
constexpr Designed kSeparator1{8, 46, 433, 2};
constexpr Designed kBtnEdit{388, 10, 55, 20};

void SetScrollPosition(QListWidget* list, int row)
{
    // The layout is forced first, so that the scroll bar's range covers the current rows before
    // the value is set. A value past a stale range would be clamped. The lists scroll per item, so
    // the value is a row number.
    list->doItemsLayout();
    list->verticalScrollBar()->setValue(row);
}

// A row number, because the lists scroll per item. SaveSettings stores it and SetScrollPosition
// restores it.
int ScrollPosition(const QListWidget* list) { return list->verticalScrollBar()->value(); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    // Layout must come before CreateControls, because the controls are children of mContent.
    // pmDecisions_Open fills the selector before Event_Open selects the stored index in it.
    sInstance = this;
    setObjectName(QStringLiteral("MainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    AddMenuHandlers();
    pmDecisions_Open();
    Event_Open();
}

MainWindow::~MainWindow() = default;

class MainWindow* MainWindow::Existing()
{
    // A window that has run Event_Close counts as gone while its object still lives, so
    // MainWindow() builds a new window instead of returning it.
    return (sInstance && !sInstance->mClosed) ? sInstance.data() : nullptr;
}

class MainWindow* MainWindow()
{
    // Returns the open window, or else creates one. The new window is not shown here.
    if (class MainWindow* open = MainWindow::Existing())
        return open;
    return new class MainWindow();
}

void MainWindow::Layout()
{
    // When ::MenuBar1() gives no bar, no entries are looked up and no menu handlers are connected.
    if (class MenuBar1* bar = ::MenuBar1()) {
        setMenuBar(bar);
        // The bar is built once and never changes: its entries are looked up
        // by name here, once.
        static const char* const kNames[kEntryCount] = {
            "FileMenu", "miNewDecision", "miEditDecision", "miDelDecision", "UntitledSeparator", "miNewPro",
            "miEditPro", "miDelPro", "UntitledSeparator0", "miNewCon", "miEditCon", "miDelCon", "miPrefs",
            "FileQuit", "EditMenu", "EditUndo", "UntitledMenu1", "EditCut", "EditCopy", "EditPaste", "EditClear",
            "UntitledMenu0", "EditSelectAll", "HelpMenu", "miHelp", "miWebsite", "miUpdates", "miAbout"};
        // mEntries is filled in the order of kNames, which lists 28 names.
        for (int i = 0; i < kEntryCount; ++i)
            mEntries[i] = bar->Entry(QString::fromLatin1(kNames[i]));
        for (QMenu* menu : bar->findChildren<QMenu*>()) {
            // Just before any menu opens, the enabling is refreshed to match the current focus and
            // selection. With a reason list focused, HandleMenuStatus runs twice, once through the
            // list's handler and once through the window's.
            connect(menu, &QMenu::aboutToShow, this, [this] {
                QWidget* focus = QApplication::focusWidget();
                if (focus && focus == mProList)
                    ProList_EnableMenuItems();
                else if (focus && focus == mConList)
                    ConList_EnableMenuItems();
                Event_EnableMenuItems();
            });
        }
    }

    mContent = new QWidget(this);
    mContent->setObjectName(QStringLiteral("Content"));
    // The content area can never shrink below the designed size. The event filter catches its
    // resize events for ApplyAnchors.
    mContent->setMinimumSize(kDesignedWidth, kDesignedHeight);
    mContent->setMaximumSize(kMaximumSize, kMaximumSize);
    mContent->installEventFilter(this);
    setCentralWidget(mContent);

    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Untitled"));
    // SetContentSize adds the menu bar's height, so the designed size applies to the content area
    // rather than to the whole window.
    SetContentSize(kDesignedWidth, kDesignedHeight);
}

void MainWindow::CreateControls() { _CreateControls0(); }

void MainWindow::_CreateControls0()
{
    // Sets the designed geometry. ApplyAnchors and ResizeControls adjust it whenever the content
    // area is resized.
    auto place = [](QWidget* w, const Designed& d) { w->setGeometry(d.left, d.top, d.width, d.height); };
    const QFont systemFont = QApplication::font();

    auto makeList = [&](const QString& name, const Designed& d) {
        auto* list = new QListWidget(mContent);
        list->setObjectName(name);
        place(list, d);
        list->setFont(SizedFont(systemFont, 10, false));
        // Extended selection lets several rows be chosen with Ctrl and Shift. Per-item scrolling
        // makes the scroll bar's values row numbers. The event filter installed below routes the
        // lists' key presses to eventFilter.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        list->setFrameShape(QFrame::NoFrame);
        list->setFocusPolicy(Qt::StrongFocus);
        list->setUniformItemSizes(true);
        list->setDragDropMode(QAbstractItemView::NoDragDrop);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setItemDelegate(new ReasonRowDelegate(list));
        list->installEventFilter(this);
        return list;
    };
    auto makeButtons = [&](const QString& name, const Designed& d, const QString& tip) {
        auto* buttons = new AddRemoveButtons(mContent);
        buttons->setObjectName(name);
        place(buttons, d);
        buttons->setToolTip(tip);
        // The buttons are used by pointer only and never take the keyboard focus.
        buttons->setFocusPolicy(Qt::NoFocus);
        return buttons;
    };
    auto setUpLabel = [&](QLabel* label, const QString& name, const Designed& d) {
        label->setObjectName(name);
        place(label, d);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setAutoFillBackground(false);
        label->setFocusPolicy(Qt::NoFocus);
    };
    auto makeLabel = [&](const QString& name, const Designed& d, const QString& text) {
        auto* label = new QLabel(text, mContent);
        setUpLabel(label, name, d);
        return label;
    };

    // Selection changes in the list rerun the enabling, and a double click edits the reason under
    // the pointer's row.
    QListWidget* proList = mProList = makeList(QStringLiteral("ProList"), kProList);
    connect(proList, &QListWidget::itemSelectionChanged, this, &MainWindow::ProList_Change);
    connect(proList, &QListWidget::itemDoubleClicked, this, &MainWindow::ProList_DoubleClick);

    AddRemoveButtons* pro = mBtnPro = makeButtons(QStringLiteral("btnPro"), kBtnPro, QStringLiteral("Add/remove pro"));
    connect(pro, &AddRemoveButtons::Add, this, &MainWindow::btnPro_Add);
    connect(pro, &AddRemoveButtons::Remove, this, &MainWindow::btnPro_Remove);

    auto* selector = mPmDecisions = new QComboBox(mContent);
    selector->setObjectName(QStringLiteral("pmDecisions"));
    place(selector, kPmDecisions);
    selector->setFont(systemFont);
    // The selector owns its model. Its currentIndexChanged signal reloads both lists unless
    // mKeepListsOnChange is set.
    mDecisionList = new DecisionListModel(selector);
    selector->setModel(mDecisionList);
    connect(selector, &QComboBox::currentIndexChanged, this, &MainWindow::pmDecisions_Change);

    QListWidget* conList = mConList = makeList(QStringLiteral("ConList"), kConList);
    connect(conList, &QListWidget::itemSelectionChanged, this, &MainWindow::ConList_Change);
    connect(conList, &QListWidget::itemDoubleClicked, this, &MainWindow::ConList_DoubleClick);

    AddRemoveButtons* decision = mBtnDecision =
        makeButtons(QStringLiteral("btnDecision"), kBtnDecision, QStringLiteral("Add/remove decision"));
    connect(decision, &AddRemoveButtons::Add, this, &MainWindow::btnDecision_Add);
    connect(decision, &AddRemoveButtons::Remove, this, &MainWindow::btnDecision_Remove);

    AddRemoveButtons* con = mBtnCon = makeButtons(QStringLiteral("btnCon"), kBtnCon, QStringLiteral("Add/remove con"));
    connect(con, &AddRemoveButtons::Add, this, &MainWindow::btnCon_Add);
    connect(con, &AddRemoveButtons::Remove, this, &MainWindow::btnCon_Remove);

    QLabel* pros = mLblPro = makeLabel(QStringLiteral("lblPro"), kLblPro, QStringLiteral("Pros"));
    pros->setFont(SizedFont(systemFont, 16, true));
    SetTextColour(pros, Qt::black);

    QLabel* cons = mLblCon = makeLabel(QStringLiteral("lblCon"), kLblCon, QStringLiteral("Cons"));
    cons->setFont(SizedFont(systemFont, 16, true));
    SetTextColour(cons, Qt::black);

    // The label starts with placeholder text, which Event_Open clears on the first show.
    auto* result = mLblResult = new ResultLabel(QStringLiteral("<result>"), mContent);
    setUpLabel(result, QStringLiteral("lblResult"), kLblResult);
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    result->setFont(systemFont);
    SetTextColour(result, kUndecidedColour);

    auto* separator = mSeparator1 = new QFrame(mContent);
    separator->setObjectName(QStringLiteral("Separator1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    place(separator, kSeparator1);

    auto* edit = mBtnEdit = new QPushButton(QStringLiteral("Edit"), mContent);
    edit->setObjectName(QStringLiteral("btnEdit"));
    place(edit, kBtnEdit);
    edit->setToolTip(QStringLiteral("Edit decision"));
    edit->setFont(systemFont);
    edit->setAutoDefault(false);
    edit->setDefault(false);
    connect(edit, &QPushButton::clicked, this, &MainWindow::btnEdit_Action);

    // Focus stops in the designed order: the lists, the selector, Edit.
    selector->setFocusPolicy(Qt::StrongFocus);
    edit->setFocusPolicy(Qt::StrongFocus);
    // Tab moves from the pro list to the selector, then to the con list, then to Edit.
    setTabOrder(proList, selector);
    setTabOrder(selector, conList);
    setTabOrder(conList, edit);
}

// ---------------------------------------------------------------------------
// Control state

int MainWindow::CurrentRow(const QListWidget* list)
{
    // Returns the lowest selected row rather than Qt's current row: with rows 4 and 2 selected it
    // gives 2. It gives -1 when nothing is selected or when there is no list.
    if (!list || !list->selectionModel())
        return -1;
    int first = -1;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

// ---------------------------------------------------------------------------
// Geometry

int MainWindow::ContentWidth() const { return width(); }

int MainWindow::MenuBarHeight() const
{
    // Once laid out, the content area starts below the menu bar.
    int menuHeight = mContent ? mContent->y() : 0;
    // Before the first layout, the content area is still at y 0, so the menu bar's size hint
    // stands in for its height.
    if (menuHeight <= 0 && menuWidget())
        menuHeight = menuWidget()->sizeHint().height();
    return menuHeight;
}

// For a 322-pixel window under a 22-pixel menu bar, this gives 300.
int MainWindow::ContentHeight() const { return height() - MenuBarHeight(); }

// The window's position paired with the content area's size, as SetWindowPos and SaveSettings use
// them.
QRect MainWindow::ContentArea() const { return QRect(x(), y(), ContentWidth(), ContentHeight()); }

void MainWindow::SetContentSize(int width, int height)
{
    // The maximum height grows by the menu bar so that the content area itself can reach
    // kMaximumSize. A 300-pixel content height under a 22-pixel bar makes a 322-pixel window.
    const int menuHeight = MenuBarHeight();
    setMaximumSize(kMaximumSize, kMaximumSize + menuHeight);
    resize(width, height + menuHeight);
}

void MainWindow::ApplyAnchors()
{
    if (!mContent)
        return;
    // Each control keeps its designed distances to the edges it is anchored to. Bottom-anchored
    // controls take y = H - (dH - top), and right-anchored ones take x = W - (dW - left).
    // Stretched controls take the size minus both designed margins. With content 100 pixels taller
    // than designed, the lists grow from 264 to 364 pixels and btnPro moves 100 pixels down.
    const int W = mContent->width();
    const int H = mContent->height();
    const int dW = kDesignedWidth;
    const int dH = kDesignedHeight;

    // The lists keep their x and width here. Those come from ResizeControls, which Event_Resizing
    // runs right after this.
    if (QListWidget* list = ProList())
        list->setGeometry(list->x(), kProList.top, list->width(), H - kProList.top - (dH - kProList.top - kProList.height));
    if (QListWidget* list = ConList())
        list->setGeometry(list->x(), kConList.top, list->width(), H - kConList.top - (dH - kConList.top - kConList.height));
    if (QWidget* w = btnPro())
        w->setGeometry(kBtnPro.left, H - (dH - kBtnPro.top), kBtnPro.width, kBtnPro.height);
    if (QWidget* w = pmDecisions())
        w->setGeometry(kPmDecisions.left, kPmDecisions.top, W - kPmDecisions.left - (dW - kPmDecisions.left - kPmDecisions.width), kPmDecisions.height);
    if (QWidget* w = btnDecision())
        w->setGeometry(W - (dW - kBtnDecision.left), kBtnDecision.top, kBtnDecision.width, kBtnDecision.height);
    if (QWidget* w = btnCon())
        w->setGeometry(W - (dW - kBtnCon.left), H - (dH - kBtnCon.top), kBtnCon.width, kBtnCon.height);
    // This stretched width is replaced by ResizeControls, which gives the heading the pro list's
    // width.
    if (QWidget* w = lblPro())
        w->setGeometry(kLblPro.left, kLblPro.top, W - kLblPro.left - (dW - kLblPro.left - kLblPro.width), kLblPro.height);
    if (QWidget* w = lblCon())
        w->setGeometry(W - (dW - kLblCon.left), kLblCon.top, kLblCon.width, kLblCon.height);
    if (QWidget* w = lblResult())
        w->setGeometry(kLblResult.left, H - (dH - kLblResult.top), W - kLblResult.left - (dW - kLblResult.left - kLblResult.width), kLblResult.height);
    if (QWidget* w = Separator1())
        w->setGeometry(kSeparator1.left, kSeparator1.top, W - kSeparator1.left - (dW - kSeparator1.left - kSeparator1.width), kSeparator1.height);
    if (QWidget* w = btnEdit())
        w->setGeometry(W - (dW - kBtnEdit.left), kBtnEdit.top, kBtnEdit.width, kBtnEdit.height);
}

void MainWindow::SetWindowPos()
{
    // Restores the stored position and size and falls back to centring or the minimum size. Each
    // value is checked against the available screen area on its own.
    const AppEnvironment::ScreenArea screen = AppEnvironment::mainScreen();
    const int availableWidth = screen.availableWidth;
    const int availableHeight = screen.availableHeight;
    auto centreX = [&] { return static_cast<int>(std::trunc(availableWidth / 2.0 - ContentWidth() / 2.0)); };
    auto centreY = [&] { return static_cast<int>(std::trunc(availableHeight / 2.0 - ContentHeight() / 2.0)); };
    // A missing value reports false through present. Stored values are clamped to half the int
    // range, so a huge value becomes a large int rather than wrapping, and sums built from it
    // cannot overflow.
    auto stored = [](std::optional<qint64> value, bool* present) {
        *present = value.has_value();
        return static_cast<int>(std::clamp<qint64>(value.value_or(0), std::numeric_limits<int>::min() / 2,
                                                   std::numeric_limits<int>::max() / 2));
    };
    bool present = false;
    const Settings& prefs = SupPrefs::Prefs();

    // Position first, centred with the window's size at that moment; then
    // the size.
    int left = stored(prefs.WindowLeft(), &present);
    // A missing position, or one that is negative or past the available width, is replaced by the
    // centred one. With 1920 pixels available and a 450-pixel content width, left = trunc(960 -
    // 225) = 735.
    if (!present)
        left = centreX();
    if (left < 0 || left > availableWidth)
        left = centreX();

    int top = stored(prefs.WindowTop(), &present);
    if (!present)
        top = centreY();
    if (top < 0 || top > availableHeight)
        top = centreY();

    // A missing size, or one larger than the available area, falls back to the content area's
    // minimum, which is the designed size.
    const int minimumWidth = mContent->minimumWidth();
    const int minimumHeight = mContent->minimumHeight();
    int width = stored(prefs.WindowWidth(), &present);
    if (!present)
        width = minimumWidth;
    if (width < 0 || width > availableWidth)
        width = minimumWidth;

    int height = stored(prefs.WindowHeight(), &present);
    if (!present)
        height = minimumHeight;
    if (height < 0 || height > availableHeight)
        height = minimumHeight;

    move(left, top);
    // The stored height is a content height, as SaveSettings records it, so SetContentSize adds
    // the menu bar back.
    SetContentSize(width, height);
}

void MainWindow::ResizeControls()
{
    QListWidget* pro = mProList;
    QListWidget* con = mConList;
    if (!pro || !con)
        return;
    // The content width is split between the two lists: each takes trunc(W / 2 - 13) pixels, the
    // pro list starts at x 8, and the con list starts 10 pixels past the pro list's right edge.
    // With W of 450, each list is 212 wide, the pro list covers 8 to 219 and the con list starts
    // at 230. The headings then take the lists' x and width.
    const int listWidth = static_cast<int>(std::trunc(ContentWidth() / 2.0 - 13.0));
    pro->setGeometry(8, pro->y(), listWidth, pro->height());
    con->setGeometry(pro->x() + pro->width() + 10, con->y(), pro->width(), con->height());
    if (QLabel* label = lblPro())
        label->setGeometry(pro->x(), label->y(), pro->width(), label->height());
    if (QLabel* label = lblCon())
        label->setGeometry(con->x(), label->y(), con->width(), label->height());
}

void MainWindow::DoTitle()
{
    // The title is rebuilt from scratch on every call, so repeated activations never stack the
    // prefix.
    setWindowTitle(QStringLiteral("Trevalune"));
    setWindowTitle(QStringLiteral("Halvorn ") + windowTitle());
}

void MainWindow::SaveSettings()
{
    // The nine values go into the preference file together, in one rewrite.
    Settings::Window window;
    window.left = x();
    window.top = y();
    window.width = ContentWidth();
    window.height = ContentHeight();
    window.conScroll = ScrollPosition(mConList);
    window.proScroll = ScrollPosition(mProList);
    window.proRow = CurrentRow(mProList);
    window.conRow = CurrentRow(mConList);
    window.decision = mSelectorIncomplete ? SupPrefs::Prefs().DecisionIndex() : mPmDecisions->currentIndex();
    SupPrefs::Prefs().StoreWindow(window);
}

// ---------------------------------------------------------------------------
// Window events

void MainWindow::Event_Open()
{
    // On the first show only, the window clears the result line, colours the headings, places and
    // sizes itself and selects the stored decision. SelectorIndex clamps the stored index, and a
    // change of index loads the lists through pmDecisions_Change.
    HandleMenuStatus();
    if (FirstTimeShow) {
        mLblResult->Clear();
        SetTextColour(mLblPro, kProColour);
        SetTextColour(mLblCon, kConColour);
        SetWindowPos();
        ResizeControls();
        const Settings& prefs = SupPrefs::Prefs();
        mPmDecisions->setCurrentIndex(SelectorIndex(prefs.DecisionIndex()));
        Globals::RatingSound = prefs.RatingSound();
        FirstTimeShow = false;
    }
    // Edit is visible only while a decision is selected.
    mBtnEdit->setVisible(mPmDecisions->currentIndex() >= 0);
}

void MainWindow::Event_Activate()
{
    DoTitle();
    ResizeControls();
}

void MainWindow::Event_Close()
{
    // The close box and Ctrl+W both reach this method through closeEvent. mClosing is set before
    // the defragmentation, so a close request during it returns at once and the steps run a single
    // time.
    if (mClosing || mClosed)
        return;
    mClosing = true;
    if (Globals::DB)
        Globals::Defrag();
    // Still the open window while its settings are saved.
    SaveSettings();
    // Set only after the settings are saved, so Existing() still returns this window while
    // SaveSettings runs.
    mClosed = true;
    QuitRequest::Request();
}

void MainWindow::Event_Resizing() { ResizeControls(); }

void MainWindow::Event_EnableMenuItems() { HandleMenuStatus(); }

bool MainWindow::Event_KeyDown(QKeyEvent* event)
{
    // Always returns false, so keyPressEvent also hands every key to QMainWindow.
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    if (event->key() == Qt::Key_W) {
        // The close-box path: compact, save the settings, quit.
        close();
    } else if (event->key() == Qt::Key_M) {
        // The settings are saved before the window is minimized.
        SaveSettings();
        showMinimized();
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close is always accepted. WA_DeleteOnClose then deletes the window, which clears
    // sInstance.
    Event_Close();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The title and the list sizes are refreshed each time the window becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (!Event_KeyDown(event))
        QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mContent && event->type() == QEvent::Resize) {
        // The anchors come first. ResizeControls then overrides the lists' x and width and the
        // headings' geometry.
        ApplyAnchors();
        Event_Resizing();
    } else if (event->type() == QEvent::KeyPress) {
        auto* list = qobject_cast<QListWidget*>(watched);
        if (list && (list == mProList || list == mConList)) {
            auto* key = static_cast<QKeyEvent*>(event);
            // List_KeyDown's result is ignored. The key still reaches the list afterwards, unless
            // the printable-character check below swallows it.
            List_KeyDown(list, key);
            // Typing a letter or digit does not jump to a row starting with
            // it: the lists select rows only by pointer, arrow keys and
            // Ctrl+A.
            const QString text = key->text();
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty()
                && text.at(0).isPrint() && !text.at(0).isSpace())
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::List_KeyDown(QListWidget* list, QKeyEvent* event)
{
    // Each row is selected in turn, and each change of selection can signal the list's selection
    // change, which reruns the enabling.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_A) {
        const int count = list->count();
        for (int row = 0; row < count; ++row)
            list->item(row)->setSelected(true);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Control events

void MainWindow::btnDecision_Add() { DecisionAdd(); }
void MainWindow::btnDecision_Remove() { DecisionDelete(); }
void MainWindow::btnEdit_Action() { DecisionEdit(); }
void MainWindow::btnPro_Add() { ReasonAdd(true); }
void MainWindow::btnPro_Remove() { ReasonDelete(true); }
void MainWindow::btnCon_Add() { ReasonAdd(false); }
void MainWindow::btnCon_Remove() { ReasonDelete(false); }
void MainWindow::ProList_DoubleClick() { ReasonEdit(true); }
void MainWindow::ConList_DoubleClick() { ReasonEdit(false); }
void MainWindow::ProList_Change() { HandleMenuStatus(); }
void MainWindow::ConList_Change() { HandleMenuStatus(); }
void MainWindow::ProList_EnableMenuItems() { HandleMenuStatus(); }
void MainWindow::ConList_EnableMenuItems() { HandleMenuStatus(); }

void MainWindow::pmDecisions_Open()
{
    // The selector is filled from the database the first time only. Later refills go through
    // PopulateDecisions directly.
    if (!FirstTimeOpenFilter)
        return;
    PopulateDecisions(SupPrefs::Prefs().DecisionIndex());
    FirstTimeOpenFilter = false;
}

void MainWindow::pmDecisions_Change()
{
    // Before the lists are refilled, each one's lowest selected row is taken as the row to select
    // again. FillList falls back to row 0 when that row no longer exists.
    if (!mKeepListsOnChange)
        ReloadLists(CurrentRow(mProList), CurrentRow(mConList));
    mBtnEdit->setVisible(mPmDecisions->currentIndex() >= 0);
}

// ---------------------------------------------------------------------------
// Decision selector and decision operations

qint64 MainWindow::SelectedDecisionId() const
{
    const int index = mPmDecisions->currentIndex();
    if (index < 0)
        return -1;
    // The ID is the one DecisionListModel stores under Qt::UserRole. Without a selection the
    // result is -1.
    return mPmDecisions->itemData(index, Qt::UserRole).toLongLong();
}

std::optional<Decision> MainWindow::ReadDecision(qint64 id)
{
    if (!Globals::DB)
        return std::nullopt;
    // When no decision comes back and the database reports no error, the decision is simply absent
    // and no message is shown.
    std::optional<Decision> decision = DecisionStore(*Globals::DB).Read(id);
    if (!decision && Globals::DB->Error())
        Globals::DisplayDatabaseError(false);
    return decision;
}

std::optional<Decision> MainWindow::ReadSelectedDecision()
{
    if (mPmDecisions->currentIndex() < 0)
        return std::nullopt;
    return ReadDecision(SelectedDecisionId());
}

void MainWindow::ReloadLists(int proSel, int conSel)
{
    // Both lists come from the one row of the selected decision; the
    // enabling and the result line follow once.
    const std::optional<Decision> decision = ReadSelectedDecision();
    FillList(true, proSel, decision);
    FillList(false, conSel, decision);
    HandleMenuStatus();
}

void MainWindow::PopulateDecisions(qint64 sel)
{
    if (!Globals::DB)
        return;
    QComboBox* selector = mPmDecisions;
    // Read before SetEntries, because the model reset drops the selection.
    const bool wasSelected = selector->currentIndex() >= 0;
    DecisionStore::TitleList titles = DecisionStore(*Globals::DB).Titles();
    {
        // Filling selects item 0 by itself; the one change event comes from
        // the final selection below.
        const QSignalBlocker blocker(selector);
        // All entries go in at once, in one reset of the model. When the
        // table could not be read to its end, those read before the failure
        // are shown.
        mDecisionList->SetEntries(std::move(titles.entries));
        // The index is cleared so that the final setCurrentIndex is a real change and emits once,
        // even when it picks the row that the reset had selected.
        selector->setCurrentIndex(-1);
    }
    mSelectorIncomplete = !titles.complete;
    if (!titles.complete)
        Globals::DisplayDatabaseError(false);
    const int index = SelectorIndex(sel);
    if (index >= 0) {
        selector->setCurrentIndex(index);
    } else if (!titles.complete && wasSelected) {
        // The reasons of the decision that was selected must not stay on
        // show without it.
        pmDecisions_Change();
    }
}

int MainWindow::SelectorIndex(qint64 stored) const
{
    // A stored index can outlast the entries it counted (a restored database
    // with fewer decisions, a hand edit): beyond the entries it selects the
    // last one.
    const int count = mPmDecisions->count();
    // With 3 entries, a stored 1 gives 1 and a stored 7 gives 2. A negative stored index, or an
    // empty selector, gives -1.
    if (stored < 0 || count == 0)
        return -1;
    return stored < count ? static_cast<int>(stored) : count - 1;
}

void MainWindow::DisplayData()
{
    // Always works on the open window, creating one when this one has closed.
    class MainWindow* window = ::MainWindow();
    if (window != this) {
        window->DisplayData();
        return;
    }
    DoTitle();
    {
        // The selection's change event would load the lists keeping their
        // rows; they are loaded once below, with no row selected.
        const QScopedValueRollback<bool> keep(mKeepListsOnChange, true);
        PopulateDecisions(SupPrefs::Prefs().DecisionIndex());
    }
    // With -1 for both rows, FillList selects nothing and leaves both lists scrolled to the top.
    ReloadLists(-1, -1);
}

void MainWindow::DecisionDelete()
{
    QComboBox* selector = mPmDecisions;
    const int index = selector->currentIndex();
    if (index < 0)
        return;
    // The question is asked only when the preferences ask for confirmation.
    if (SupPrefs::Prefs().ConfirmDeletes()) {
        const QString question = QStringLiteral("Delete decision ") + SupMisc::QuotedInMessage(selector->itemText(index))
                                 + QStringLiteral(", are you sure?");
        if (!Globals::AskUser(question, QString(), this))
            return;
    }
    const qint64 id = SelectedDecisionId();
    // Without a database nothing is deleted and only the enabling is refreshed.
    if (!Globals::DB) {
        HandleMenuStatus();
        return;
    }
    if (!DecisionStore(*Globals::DB).Delete(id)) {
        // Not deleted (the delete or its commit failed): the entry stays.
        Globals::DisplayDatabaseError(true);
    } else {
        {
            // Removal runs with signals blocked, so the index shift it causes reloads nothing.
            // Selecting the last entry afterwards fires one change that reloads the lists. When no
            // entry is left, no change fires, so the lists are cleared and Edit is hidden here.
            const QSignalBlocker blocker(selector);
            selector->removeItem(index);
            selector->setCurrentIndex(-1);
        }
        if (selector->count() > 0) {
            selector->setCurrentIndex(selector->count() - 1);
        } else {
            ClearLists();
            mBtnEdit->setVisible(false);
        }
    }
    HandleMenuStatus();
}

// ---------------------------------------------------------------------------
// Reason lists

void MainWindow::UpdateProList(int sel)
{
    // The decision is read again, and sel is handled as FillList handles it.
    FillList(true, sel, ReadSelectedDecision());
    HandleMenuStatus();
}

void MainWindow::UpdateConList(int sel)
{
    FillList(false, sel, ReadSelectedDecision());
    HandleMenuStatus();
}

void MainWindow::ReloadListInPlace(bool isPro)
{
    QListWidget* list = isPro ? mProList : mConList;
    // The list is refilled with no row selected. FillList's scroll to the top is then undone by
    // restoring the earlier position.
    const int scroll = ScrollPosition(list);
    FillList(isPro, -1, ReadSelectedDecision());
    SetScrollPosition(list, scroll);
    HandleMenuStatus();
}

void MainWindow::ClearLists()
{
    // Signals are blocked so that clearing fires no selection changes. Dropping the ratings and
    // the verdict makes ShowResult compute a new result.
    for (QListWidget* list : {mProList, mConList}) {
        const QSignalBlocker blocker(list);
        list->clear();
    }
    mProRatings.clear();
    mConRatings.clear();
    mVerdict.reset();
}

void MainWindow::FillList(bool isPro, int sel, const std::optional<Decision>& decision)
{
    QListWidget* list = isPro ? mProList : mConList;
    // The ratings kept in row order beside the rows. They are rebuilt together with the rows here.
    QVector<Rating>& shown = ShownRatings(isPro);
    // The reload reports its outcome once, through the caller's enabling.
    const QSignalBlocker blocker(list);
    list->clear();
    shown.clear();
    // Any refill invalidates the cached verdict. ShowResult computes a new one when it next runs.
    mVerdict.reset();
    if (!decision)
        return;

    const QVector<Reason> reasons = decision->Side(isPro).Read();
    // Indices are sorted rather than reasons, and the reasons are then read in that order.
    QVector<int> order(reasons.size());
    for (int j = 0; j < reasons.size(); ++j)
        order[j] = j;
    // Highest rating first; equal ratings keep their stored order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return Rating::Compare(reasons.at(a).rating, reasons.at(b).rating) < 0;
    });

    QIcon picture;
    // Without a picture, no icon is set and the list's icon size stays as it was.
    if (QPixmap* pixmap = isPro ? GreenTick() : RedMinus()) {
        picture = QIcon(*pixmap);
        list->setIconSize(pixmap->size());
    }
    const QString idText = QString::number(decision->id);
    shown.reserve(reasons.size());
    for (int j : std::as_const(order)) {
        const Reason& reason = reasons.at(j);
        auto* item = new QListWidgetItem(reason.text);
        // The rating text is also kept under RatingRole, so that ShowResult can rebuild the
        // ratings from the cells.
        item->setData(RatingLineRole, QStringLiteral("Rated ") + reason.rating.Text() + QStringLiteral(" out of ")
                                          + QStringLiteral("10"));
        item->setData(RatingRole, reason.rating.Text());
        item->setData(DecisionIdRole, idText);
        if (!picture.isNull())
            item->setIcon(picture);
        list->addItem(item);
        shown.append(reason.rating);
    }

    const int count = list->count();
    if (count > 0) {
        list->scrollToTop();
        const Settings& prefs = SupPrefs::Prefs();
        const qint64 saved = isPro ? prefs.ProScroll() : prefs.ConScroll();
        if (sel != -1) {
            // A sel of -1 leaves no row selected and the list at the top. Any other sel outside
            // the rows selects row 0: with 5 rows, sel 7 selects row 0 and sel 3 selects row 3.
            // The stored scroll position is applied only when it falls within the rows, and a
            // negative one other than -1 becomes 0.
            const int target = (sel < 0 || sel > count - 1) ? 0 : sel;
            list->setCurrentRow(target, QItemSelectionModel::ClearAndSelect);
            if (saved != -1 && saved <= count - 1)
                SetScrollPosition(list, static_cast<int>(std::max<qint64>(saved, 0)));
        }
    }
}

// ---------------------------------------------------------------------------
// Result line and enabling

qint64 MainWindow::ToPer(qint64 part, qint64 whole)
{
    // Delegates to Verdict::ToPer.
    return Verdict::ToPer(part, whole);
}

void MainWindow::ShowResult()
{
    ResultLabel* label = mLblResult;
    if (!label || !mProList || !mConList)
        return;
    // The shown ratings follow the rows; should a list have been changed
    // behind them, they are read from its cells again.
    for (bool isPro : {true, false}) {
        QListWidget* list = isPro ? mProList : mConList;
        QVector<Rating>& shown = ShownRatings(isPro);
        // A list counts as changed only when its row count differs from the number of kept
        // ratings.
        if (shown.size() != list->count()) {
            shown.clear();
            for (int row = 0; row < list->count(); ++row)
                shown.append(Rating(list->item(row)->data(RatingRole).toString()));
            mVerdict.reset();
        }
    }
    // The verdict is computed at most once per state of the lists and reused by later calls.
    if (!mVerdict)
        mVerdict = Verdict::Of(mProRatings, mConRatings);

    switch (mVerdict->Result()) {
    case Verdict::Kind::None:
        // When there is no verdict, the line is cleared and keeps its colour.
        label->Clear();
        return;
    case Verdict::Kind::InFavour:
        SetTextColour(label, kProColour);
        break;
    case Verdict::Kind::Against:
        SetTextColour(label, kConColour);
        break;
    case Verdict::Kind::Undecided:
        SetTextColour(label, kUndecidedColour);
        break;
    }
    // The label puts the title between double quotes and shortens it when
    // the whole line does not fit.
    label->SetLine(mVerdict->Opening(), mPmDecisions->currentText(), mVerdict->Closing());
}

void MainWindow::HandleMenuStatus()
{
    // Decision Add needs only a database connection. Decision Remove and Edit, and the reason Add
    // halves, need a selected decision. Each reason Remove half needs a selected row in its list.
    const bool connection = Globals::DB != nullptr;
    const bool decisionSelected = pmDecisions() && pmDecisions()->currentIndex() >= 0;
    // True when any row of the list is selected.
    auto selectedCount = [](const QListWidget* list) {
        return list && list->selectionModel() ? list->selectionModel()->hasSelection() : false;
    };
    const bool proSelected = selectedCount(ProList());
    const bool conSelected = selectedCount(ConList());

    AddRemoveButtons* decision = btnDecision();
    AddRemoveButtons* pro = btnPro();
    AddRemoveButtons* con = btnCon();
    QPushButton* edit = btnEdit();
    if (decision) {
        decision->SetAddEnabled(connection);
        decision->SetRemoveEnabled(decisionSelected);
    }
    if (edit)
        edit->setEnabled(decisionSelected);
    if (pro) {
        pro->SetAddEnabled(decisionSelected);
        pro->SetRemoveEnabled(proSelected);
    }
    if (con) {
        con->SetAddEnabled(decisionSelected);
        con->SetRemoveEnabled(conSelected);
    }

    auto enable = [](QAction* item, bool enabled) {
        if (item)
            item->setEnabled(enabled);
    };
    // The menu entries follow the buttons' enabled states, so the menus and the buttons agree. The
    // entries for editing a reason need a selected row in that list.
    enable(miNewDecision(), decision && decision->AddEnabled());
    enable(miEditDecision(), edit && edit->isEnabled());
    enable(miDelDecision(), decision && decision->RemoveEnabled());
    enable(miNewPro(), pro && pro->AddEnabled());
    enable(miEditPro(), CurrentRow(ProList()) >= 0);
    enable(miDelPro(), pro && pro->RemoveEnabled());
    enable(miNewCon(), con && con->AddEnabled());
    enable(miEditCon(), CurrentRow(ConList()) >= 0);
    enable(miDelCon(), con && con->RemoveEnabled());

    // Ending with ShowResult means every selection or list change also refreshes the result line.
    ShowResult();
}
