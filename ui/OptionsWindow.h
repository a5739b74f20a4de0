// "NES Orvane - Advanced Options": every setting the main window does not show, with a live
// preview of the listing layout.
#pragma once

#include "core/Workspace.h"
#include "ui/TextList.h"
#include "ui/TriStateBox.h"

#include <QDialog>

#include <functional>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QHBoxLayout;
class QStackedWidget;
class QTabBar;
class QTabWidget;

namespace orvane::ui {

class OptionsWindow : public QDialog {
    Q_OBJECT
  public:
    OptionsWindow(Workspace &ws, QWidget *parent);

    /// Applies every applicability rule to this window's boxes and to the main window's op box.
    void grayOutBoxes();
    /// Redraws the eight preview lines from the settings.
    void refreshPreview();
    int previewOffset() const { return previewOffset_; }

  signals:
    /// A setting shown by a box of the main window changed: the main window shows its boxes again.
    void mainBoxesChanged();
    /// "Help" was pressed: the main window opens the help window it owns.
    void helpRequested();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    /// What a box runs after storing its setting.
    enum Then : unsigned { kGrey = 1, kPreview = 2, kMain = 4 };
    using Store = std::function<void(int)>;
    struct Binding {
        TriStateBox *box;
        std::int16_t Options::*field;
        unsigned then;
        Store store; // stores the clicked state into the settings
    };

    void createWidgets();
    QGridLayout *createLabelColumn();
    QWidget *createDisassemblyPage();
    QWidget *createPreviewPage();
    QWidget *createValuesPage();
    QWidget *createSpacingPage();
    QWidget *createOtherPage();
    QWidget *createGraphicsPage();
    void connectWidgets();
    void fillControls();
    /// Takes `width` (at least what the controls need) and the height of every control, as far
    /// as the screen allows; the controls scroll where it does not.
    void fitToItsScreen(int width);
    /// A box bound to its flag: by default a click stores max1 of its state.
    TriStateBox *box(const char *name, const char *caption, std::int16_t Options::*field,
                     unsigned then = 0, Store store = {});
    void applyRule(TriStateBox *b, std::int16_t flag, bool applies);

    void takeLabelPrefix();
    void takeDataText(const QString &text);
    void takeCommentSymbol();
    void takeAddressLength();
    void takeTabSize();
    void takeColour(int list);
    void showColours();
    void scrollPreview(int step);

    Workspace &ws_;
    Options &o_;
    int busy_ = 0;
    int previewOffset_ = 0;
    QString dbBefore_; // the data text list's text as it stood before the latest key

    std::vector<Binding> bindings_;
    TriStateBox *chkUseLabels_ = nullptr, *chkBranchToLabels_ = nullptr, *chkNoIrqVector_ = nullptr;
    TriStateBox *chkBlankWithLabel_ = nullptr, *chkNoBlankWithBranchLabel_ = nullptr;
    TriStateBox *chkRepJMPtoSelf_ = nullptr, *chkSeperateLines_ = nullptr,
                *chkCommentHeader_ = nullptr;
    TriStateBox *chkHeaderAsDB_ = nullptr, *chkIncludeOpVal_ = nullptr, *chkDataWithOp_ = nullptr;
    TriStateBox *chkTabNonLabels_ = nullptr, *chkVectorsAsLabels_ = nullptr;
    TriStateBox *chkAsterixBeforeLabels_ = nullptr, *chkColonAfterLabels_ = nullptr,
                *chkAddDivider_ = nullptr;
    TextList *cboLabelPrefix_ = nullptr, *cboAddress_ = nullptr, *cboCommentCoreSymbol_ = nullptr;
    TextList *cboDB_ = nullptr, *cboTabSize_ = nullptr, *cboClrDivider_ = nullptr;
    TextList *cboClr_[4] = {};
    QButtonGroup *optAddrStart16k_ = nullptr;
    QTabBar *SSTab1_ = nullptr;
    QStackedWidget *tabOptions_ = nullptr;
    QTabWidget *tabMoreOptions_ = nullptr;
    QLineEdit *txtPrev_[8] = {};
    QPushButton *cmdPrevUp_ = nullptr, *cmdPrevDown_ = nullptr;
    QPushButton *cmdDefaultColors_ = nullptr, *cmdPalRGB_ = nullptr;
    QPushButton *cmdHelp_ = nullptr, *cmdReturn_ = nullptr;
    QWidget *content_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QHBoxLayout *buttonRow_ = nullptr;
    int wantedWidth_ = 0;
};

} // namespace orvane::ui
