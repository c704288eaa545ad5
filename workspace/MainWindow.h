#pragma once

#include "model/Decision.h"
#include "model/Rating.h"
#include "model/Verdict.h"
#include "workspace/ResultLabel.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QVector>

#include <optional>

class QAction;
class QCloseEvent;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class AddRemoveButtons;
class DecisionListModel;

// The decision workspace: the one main window. Along the top the decision
// selector, its plus/minus control and the Edit button; under a separator the
// pro and con lists with their headings; under the lists their plus/minus
// controls and the result line. The content area is laid out by hand at the
// designed positions; anchored edges are applied on every resize.
//
// The window reads and writes the decisions through DecisionStore and its
// settings through SupPrefs::Prefs(); the editors it opens report what they
// saved, and the window reloads itself.
//
// Method bodies live in three files: MainWindow.cpp (layout, lifecycle,
// lists, result line, enabling), MainWindowEditing.cpp (adding and editing
// decisions and reasons, deleting reasons) and MainWindowMenus.cpp (menu
// entry accessors and menu command handlers).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The hidden cells of a reason row (cell 0, the reason text, is
    // Qt::DisplayRole): the rating line "Rated 9 out of 10", the rating text
    // as stored, the decision's ID.
    enum CellRole {
        RatingLineRole = Qt::UserRole + 1,
        RatingRole = Qt::UserRole + 2,
        DecisionIdRole = Qt::UserRole + 3,
    };

    // The designed content size, also the minimum size.
    static constexpr int kDesignedWidth = 451;
    static constexpr int kDesignedHeight = 400;
    static constexpr int kMaximumSize = 32000;
    static constexpr int kRowHeight = 48;

    // Builds the window (it counts as the open instance from here on). Use
    // the accessor MainWindow() instead of constructing one directly.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The open instance, or nullptr; never builds one.
    static MainWindow* Existing();

    // True from construction until the one-time setup of the first opening.
    bool FirstTimeShow = true;
    // True until the selector has been filled once by pmDecisions_Open.
    bool FirstTimeOpenFilter = true;

    // Control accessors.
    QComboBox* pmDecisions() const { return mPmDecisions; }
    QListWidget* ProList() const { return mProList; }
    QListWidget* ConList() const { return mConList; }
    AddRemoveButtons* btnDecision() const { return mBtnDecision; }
    AddRemoveButtons* btnPro() const { return mBtnPro; }
    AddRemoveButtons* btnCon() const { return mBtnCon; }
    QPushButton* btnEdit() const { return mBtnEdit; }
    QLabel* lblPro() const { return mLblPro; }
    QLabel* lblCon() const { return mLblCon; }
    ResultLabel* lblResult() const { return mLblResult; }
    QFrame* Separator1() const { return mSeparator1; }

    // The first selected row of a list, -1 when none is selected.
    static int CurrentRow(const QListWidget* list);

    // The content area (the window's own size, menu bar excluded) and its
    // place on the screen.
    int ContentWidth() const;
    int ContentHeight() const;
    void SetContentSize(int width, int height);
    QRect ContentArea() const;

    // Lifecycle, geometry and settings.
    void SetWindowPos();
    void ResizeControls();
    void DoTitle();
    void SaveSettings();
    void HandleMenuStatus();

    // Decision selector and the lists. PopulateDecisions fills the selector
    // and selects entry `sel` (-1: none; beyond the entries: the last).
    void PopulateDecisions(qint64 sel);
    void UpdateProList(int sel);
    void UpdateConList(int sel);
    void DisplayData();
    void ShowResult();
    // part of whole in per cent, rounded, kept within 0..100; 0 for whole 0.
    static qint64 ToPer(qint64 part, qint64 whole);

    // Decision and reason operations.
    void DecisionAdd();
    void DecisionEdit();
    void DecisionDelete();
    void ReasonAdd(bool isPro);
    void ReasonEdit(bool isPro);
    void ReasonDelete(bool isPro);

    // Menu-bar entries (nullptr while missing).
    QAction* HelpMenu() const;
    QAction* miAbout() const;
    QAction* miUpdates() const;
    QAction* miWebsite() const;
    QAction* miHelp() const;
    QAction* EditMenu() const;
    QAction* EditSelectAll() const;
    QAction* UntitledMenu0() const;
    QAction* EditClear() const;
    QAction* EditPaste() const;
    QAction* EditCopy() const;
    QAction* EditCut() const;
    QAction* UntitledMenu1() const;
    QAction* EditUndo() const;
    QAction* FileMenu() const;
    QAction* FileQuit() const;
    QAction* miPrefs() const;
    QAction* miDelCon() const;
    QAction* miEditCon() const;
    QAction* miNewCon() const;
    QAction* UntitledSeparator0() const;
    QAction* miDelPro() const;
    QAction* miEditPro() const;
    QAction* miNewPro() const;
    QAction* UntitledSeparator() const;
    QAction* miDelDecision() const;
    QAction* miEditDecision() const;
    QAction* miNewDecision() const;

    // Registers the File and Help menu command handlers.
    void AddMenuHandlers();

    // Menu command handlers; true when handled.
    bool _FileQuit_Action();
    bool _miAbout_Action();
    bool _miHelp_Action();
    bool _miWebsite_Action();
    bool _miDelCon_Action();
    bool _miDelDecision_Action();
    bool _miDelPro_Action();
    bool _miEditCon_Action();
    bool _miEditPro_Action();
    bool _miEditDecision_Action();
    bool _miNewCon_Action();
    bool _miNewDecision_Action();
    bool _miNewPro_Action();
    bool _miPrefs_Action();
    bool _miUpdates_Action();

    // Window events.
    void Event_Open();
    void Event_Activate();
    void Event_Close();
    void Event_Resizing();
    void Event_EnableMenuItems();
    // A key that the focused control left unused; true when consumed.
    bool Event_KeyDown(QKeyEvent* event);

public slots:
    // Control events.
    void btnDecision_Add();
    void btnDecision_Remove();
    void btnEdit_Action();
    void btnPro_Add();
    void btnPro_Remove();
    void btnCon_Add();
    void btnCon_Remove();
    void ProList_DoubleClick();
    void ConList_DoubleClick();
    void ProList_Change();
    void ConList_Change();
    void ProList_EnableMenuItems();
    void ConList_EnableMenuItems();
    void pmDecisions_Open();
    void pmDecisions_Change();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The menu-bar entries, in the bar's order.
    enum Entry {
        kFileMenu, kMiNewDecision, kMiEditDecision, kMiDelDecision, kUntitledSeparator, kMiNewPro, kMiEditPro,
        kMiDelPro, kUntitledSeparator0, kMiNewCon, kMiEditCon, kMiDelCon, kMiPrefs, kFileQuit,
        kEditMenu, kEditUndo, kUntitledMenu1, kEditCut, kEditCopy, kEditPaste, kEditClear, kUntitledMenu0,
        kEditSelectAll, kHelpMenu, kMiHelp, kMiWebsite, kMiUpdates, kMiAbout, kEntryCount
    };

    void Layout();
    void CreateControls();
    void _CreateControls0();
    // Places every control from its designed geometry and anchored edges.
    void ApplyAnchors();
    int MenuBarHeight() const;
    QAction* MenuEntry(Entry entry) const { return mEntries[entry]; }

    // The selector's index for a stored or requested one: -1 (or any
    // negative index) selects nothing, an index beyond the entries the last
    // entry.
    int SelectorIndex(qint64 stored) const;
    // The selected decision's ID, -1 when none is selected.
    qint64 SelectedDecisionId() const;
    // A decision as stored; nothing when there is no connection, its row is
    // not stored or cannot be read. A read that fails is shown with the
    // database error.
    std::optional<Decision> ReadDecision(qint64 id);
    // The selected decision as ReadDecision reads it; nothing when none is
    // selected.
    std::optional<Decision> ReadSelectedDecision();
    // Reloads both lists from one read of the selected decision, selecting
    // the rows given, then the enabling and the result line.
    void ReloadLists(int proSel, int conSel);
    // Refills one list with a side of `decision` (emptied without one),
    // sorted by rating, highest first; selects row `sel` as UpdateProList
    // does. Leaves the enabling to the caller.
    void FillList(bool isPro, int sel, const std::optional<Decision>& decision);
    // Reloads one list from the selected decision's stored row with no row
    // selected, scrolled where it was as far as the new rows reach, then the
    // enabling.
    void ReloadListInPlace(bool isPro);
    // Empties both lists.
    void ClearLists();
    // The ratings shown in a list, in its order.
    QVector<Rating>& ShownRatings(bool isPro) { return isPro ? mProRatings : mConRatings; }
    // Selects every row when the key is Ctrl+A; never consumes it.
    bool List_KeyDown(QListWidget* list, QKeyEvent* event);
    // After an editor's save: the selector filled again showing the saved
    // decision; the saved side of reasons loaded again.
    void ShowSavedDecision(const QString& title);
    void ShowSavedReason(bool isPro);

    QWidget* mContent = nullptr;
    QComboBox* mPmDecisions = nullptr;
    // The selector's entries.
    DecisionListModel* mDecisionList = nullptr;
    QListWidget* mProList = nullptr;
    QListWidget* mConList = nullptr;
    AddRemoveButtons* mBtnDecision = nullptr;
    AddRemoveButtons* mBtnPro = nullptr;
    AddRemoveButtons* mBtnCon = nullptr;
    QPushButton* mBtnEdit = nullptr;
    QLabel* mLblPro = nullptr;
    QLabel* mLblCon = nullptr;
    ResultLabel* mLblResult = nullptr;
    QFrame* mSeparator1 = nullptr;
    QPointer<QAction> mEntries[kEntryCount];

    // The ratings of the rows each list shows, in the list's order, and the
    // result they give (worked out once per reload).
    QVector<Rating> mProRatings;
    QVector<Rating> mConRatings;
    std::optional<Verdict> mVerdict;

    // While set, a change of the selected decision leaves the lists alone
    // (DisplayData reloads them itself).
    bool mKeepListsOnChange = false;
    // The last fill of the selector could not read every decision: the
    // selection it shows says nothing about the stored one, which closing
    // keeps.
    bool mSelectorIncomplete = false;
    // Set while the close handling runs, and once it has run.
    bool mClosing = false;
    bool mClosed = false;
};

// The accessor: the open main window (shown or hidden), or a new one.
class MainWindow* MainWindow();
