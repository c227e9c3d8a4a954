// The system analysis window: the frequency-response measurement of an R7
// or T7 (Run with its step dialog), the Bode plots of the A line (the
// measurement) and the B line (a comparison), their files (.dit), the
// cursor readouts, zoom and line display, the gain panel and the developer
// views. An MDI child, one instance. The drive side is CSysDist, the files
// DitFile, the plot arithmetic Bode_view and the drawing BodePlot.
//
// The window owns the channel queues the stream fills: closing it while a
// sweep runs stops the stream and restores the drive before they go.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "link/Scope_ds.h"
#include "platform/msg/Messages.h"
#include "scope/ScopeTypes.h"
#include "tuning/Bode_ds.h"
#include "tuning/ui/BodePlot.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolButton;

namespace kivo {

class CScopeImage;
class TMain_F;
class TSysDistDlg_F;

class TSysDist_F : public QWidget {
    Q_OBJECT
public:
    explicit TSysDist_F(QWidget* parent = nullptr);
    ~TSysDist_F() override;

    BODE_DS bode_a, bode_b;
    BODE_DS* pBode = &bode_a;
    std::array<CSCP_CHITEM_II, 4> Ch;
    std::array<CQueue_Short, 4> Que;
    std::array<CSCP_CHITEM_II*, 4> chItems{};
    int nDrawOrder = 21;
    std::int32_t nCursorA = 0, nCursorB = 0;
    bool gBodeDragging = false;
    QPoint ptPress;
    QRect rcZoom;
    TSysDistDlg_F* SysDistDlg_F = nullptr;

    // Shows the step dialog modally (tests replace it).
    std::function<void(TSysDistDlg_F&)> runDialog;
    // A file name from the open (false) or save (true) dialog; empty: cancelled.
    std::function<std::string(bool save)> askFileName;
    // The colour dialog; false: cancelled.
    std::function<bool(QColor& colour)> askColour;
    // A Yes/No question (text, caption).
    std::function<bool(const std::string& text, const std::string& caption)> askYesNo;

    HWND Handle() const { return m_handle; }

    // ---- measurement ----
    void bbRunClick();
    void OnScopeEvent(int event, std::intptr_t count);
    bool CaleFFT(std::int32_t n);
    void edPowerChange();
    void BitBtn2Click();  // "Show Bode"
    void BitBtn1Click();  // "Show Data-original"

    // ---- plots ----
    void ClearPlots();
    bool DrawGrid();
    bool DrawBode();
    void cbCH1xClick();
    // A right click on a channel check box: its colour.
    void ChooseBoxColour(QCheckBox* box);
    BODE_PLOT_OPTS PlotOptions() const;

    // ---- files ----
    void tbOpenClick();
    bool OpenDitFile(const std::string& fileName);
    void ShowBodeInfo(const BODE_DS& set);
    void tbSaveClick();
    void SaveasText1Click();

    // ---- cursors, zoom and lines ----
    void imgMagMouseMove(int x, int y);
    void imgMagMouseDown(int x, int y);
    void imgMagMouseUp(int x, int y);
    void imgMagDblClick();
    void tbShowALLClick();
    void cbShowBlineClick();
    void paALineColorClick();
    void paBLineColorClick();
    void SetALinetofront1Click();
    void SetBLinetofront1Click();
    void cbModfyPhaseClick();
    void ViewModifiedPhase1Click();
    void cbGridLineClick();
    void tbHelpClick();

    // ---- gain panel and developer views ----
    void bbReadParClick();
    void bbSetToBaseClick();
    void SetGainHints();
    void actDebugExecute();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();

    void FormActivate();

    // ---- components ----
    QToolButton *tbOpen = nullptr, *tbSave = nullptr, *tbShowALL = nullptr, *tbHelp = nullptr;
    QPushButton *bbRun = nullptr, *BitBtn2 = nullptr, *bbSetToBase = nullptr, *bbReadPar = nullptr;
    QComboBox* cbAnaType = nullptr;
    QLabel *stRatedCurrent = nullptr, *stPower = nullptr, *stHzS = nullptr, *stHzE = nullptr, *stHzInc = nullptr,
           *stHzOffset = nullptr;
    QLineEdit *edRatedCurrent = nullptr, *edPower = nullptr, *edCatchPoints = nullptr, *edHzS = nullptr,
              *edHzE = nullptr, *edHzInc = nullptr, *edHzOffset = nullptr;
    QCheckBox *cbAllowMoveMac = nullptr, *cbCH1_X = nullptr, *cbCH2_Y = nullptr, *cbCH1x = nullptr, *cbCH2y = nullptr,
              *cbGridLine = nullptr, *cbShowAline = nullptr, *cbShowBline = nullptr, *cbModfyPhase = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox4 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    CScopeImage *imgMag = nullptr, *imgPhs = nullptr;
    QLabel *stHz = nullptr, *stDb = nullptr, *stDg = nullptr, *stFrqLog = nullptr, *stPos = nullptr, *stHzB = nullptr,
           *stDbB = nullptr, *stDgB = nullptr;
    QPushButton *paALineColor = nullptr, *paBLineColor = nullptr;
    QLabel *stState = nullptr, *stText = nullptr, *stGetModInf = nullptr, *stMark = nullptr;
    std::array<QLabel*, 3> stMaxMag{}, stDB{};
    std::array<QLabel*, 14> stP{}, stR{}, stR_B{};
    QTableWidget* sgInfo = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *SaveasText1 = nullptr, *SetALinetofront1 = nullptr, *SetBLinetofront1 = nullptr,
            *ViewModifiedPhase1 = nullptr, *actDebug = nullptr;
    // "Data" page.
    QPushButton *BitBtn1 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr, *BitBtn6 = nullptr;
    QTableView *sg1 = nullptr, *sgA = nullptr, *sgB = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLineEdit* Edit1 = nullptr;

    // The images as drawn last (the markers and rubber band lie above).
    QImage magImage() const;
    QImage phsImage() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildForm();
    void BuildBodePage(QWidget* page);
    void BuildDataPage(QWidget* page);
    void PaintMarkers(QPainter& p, bool magnitude);
    void HideMarkers();
    void ShowResonances(const BODE_DS& set, bool ok);
    void StopAndRelease();
    HWND m_handle = 0;
    bool m_closed = false;
    bool m_busy = false;  // a read from the drive under way (RunServed)
};

// The open window (null while there is none).
extern TSysDist_F* SysDist_F;

// "System Analysis" and the .dit route of the open-any-file routine.
TSysDist_F* OpenSysDistWindow(TMain_F& main);
void ConnectSysDist(TMain_F& main);

}  // namespace kivo
