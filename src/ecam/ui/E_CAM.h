// The cam editor window: the cam table grid, the step inputs, the chart of
// the curves with its pointer readouts, the cam disk, the information panel
// and the cam switch. An MDI child of the main window, one instance.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <string>

#include "ecam/CamEdit.h"
#include "ecam/CutterTables.h"
#include "ecam/Ecam_ds.h"
#include "ecam/Poly3Edit.h"
#include "ecam/Poly3_ds.h"
#include "link/DeviceID.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QAction;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QGroupBox;
class QButtonGroup;
class QPlainTextEdit;
class QTableView;

namespace kivo {

class TMain_F;
struct CamProfileOut;
struct CamEcdData;
class TECAM_FastInput_F;
class CamImageView;
class CamTextModel;
class TCategoryList;

class TE_CAM_F : public QWidget {
    Q_OBJECT
public:
    explicit TE_CAM_F(QWidget* parent = nullptr);
    ~TE_CAM_F() override;
    // The size that shows everything without scrolling.
    QSize sizeHint() const override;

    // ---- fields the cam parts share ----
    std::array<std::int32_t, 4> rcChart{kCamChartLeft, kCamChartTop, kCamChartRight, kCamChartBottom};
    QRect rcCircle;
    std::array<std::int32_t, 4> rcYRow{};
    CECAM_TABLE TblInf;
    CPOLY3 Poly3;
    DeviceID Device;
    double dCK = 0;
    std::int32_t nImgFrom = 0, nSelCol = 0, nYDiv = 4;
    CamParaArray nCamPara{};
    double dMasterV = 100, dPulseS = 100000;
    double dRatioMin = 0.3, dRatioMax = 3.0;
    bool bMouseDown = false, bChartDrawn = false, bShowVA = false, bEcamOn = false;
    QImage imgCAM, imgCircuit;

    // ---- operations ----
    bool InitCamTable();
    bool CheckStepInputs();
    bool CheckStep1Inputs();
    bool CheckStep2Inputs();
    bool CheckStep3Inputs();
    bool CheckStep4Inputs();
    void bbCreatTableClick();
    bool bbDrawClick();  // false with the reason shown
    void tbNewEditClick();
    void ShowCreateStep(int step);
    // Arranges the editor for the chosen way; without `presets` the area
    // count and the grid keep their size (a file that was just read).
    void cbCreateTableChange(bool presets = true);
    // Ctrl+D: every developer control and page to the opposite state.
    void ActUnMarkExecute();
    // The dump of the table and its detail curves into sgAll.
    void Button3Click();
    QPushButton* Button3 = nullptr;
    QTableView* sgAll = nullptr;
    CamTextModel* allModel = nullptr;
    QLabel *StaticText13 = nullptr, *stACCrlt = nullptr;
    void cbAutoMatchWayDropDown();
    void cbAutoMatchWayCloseUp();
    void cbAutoMatchWayMouseEnter();
    void actShowDebugVCLExecute();
    // The cutter page's "Create Table": the Cutting or Cutting II generator.
    void bbCutterOkClick();
    // Create commands of the other ways of building a table; false with the
    // reason in gLastError.
    bool CreateRotaryCutterTable();
    bool CreateRotaryCutterTable_II();
    bool CreateDynamicSyncTable();
    bool CreateCutterPrinterTable();
    void bbCreateCutIVClick();
    void bbCuterPrinterClick();
    bool bbCreatePoly3Click();
    void cbHaveP584Click();
    void cbPulseMClick();
    // .ecd files: false with the reason in gLastError. A file is read and
    // checked whole before the window takes anything of it.
    bool SaveEcdFile(const std::string& fileName);
    bool OpenEcdFile(const std::string& fileName);
    void tbSaveClick();
    void tbOpenClick();
    // Asks for a file name to save (true) or open (false); empty: cancelled.
    std::function<std::string(bool save)> pickFileName;
    bool CreatePoly3Table();
    // The point grid from the curve's points, then the chart.
    void Init3Poly();
    // ---- 3-polynomial page
    void DrawPoly3Backgrd();
    bool DrawPoly3();  // false with the reason in gLastError
    void cbAssignCMNClick();
    void imgP3MouseDown(Qt::MouseButton button, int x, int y);
    void imgP3MouseMove(int x, int y);
    void imgP3MouseUp();
    bool pmInsertClick();
    bool Delete1Click();
    bool Insert1Click();
    bool Delete2Click();
    void sgMSelectCell(int row, int col);
    void cbPoly2CurveChange();
    void sgMMouseMove(int x, int y);
    // Samples the curve into the table; false with the reason in gLastError
    // and the table as it was.
    bool SampleFromPoly();
    void bbSampToTblClick(bool show = true);
    void BitBtn9Click();
    void BitBtn10Click();
    bool BitBtn7Click();
    std::vector<std::array<std::string, 5>> Poly3GridTexts() const;
    void SetPoly3Grid(const std::vector<std::array<std::string, 5>>& rows);
    QImage imgP3, bmpMark;
    QWidget* poly3View = nullptr;
    QTableWidget *sgM2 = nullptr, *sgV1 = nullptr;
    QTabWidget* pcPoly3Rlt = nullptr;
    QWidget *tsCubicImg = nullptr, *tsCubicSampTBL = nullptr;
    QLineEdit *edMaxV, *edMinV, *Edit1, *edInitPos;
    QLabel *stPoly3Inf1, *stPoly3Inf2, *paHint;
    QComboBox* cbPoly2Curve = nullptr;
    QPushButton *bbSampToTbl, *BitBtn7, *BitBtn9, *BitBtn10;
    QMenu *pmPoly3 = nullptr, *pmGrid = nullptr;
    QAction *pmInsert, *Delete1, *Insert1, *Delete2;
    // The pointer over the chart and what a right click prepared.
    Poly3Hover hover;
    POLY3_POINT PrepPoint;
    int nInsertIdx = 0;
    bool bRowMarkLock = false, bPolyDrag = false;
    int nMarkRow = 0, MarkX = -1, MarkY = -1;
    int nPolySelRow = 0, nPolyComboRow = 0, nPolyComboCol = 0;
    // While a point is dragged the chart keeps the scale of the press, so the
    // point stays under the pointer; the release draws it to the new range.
    bool m_keepRange = false;
    Poly3Scale m_dragScale;
    // Rotary cutter page.
    void edD1Change();
    bool edLd1Change();
    void edD2Change();
    void edLd2Change();
    void edBigLChange();
    void MarkEntry(QLineEdit* entered);
    void bbSetPuClick();
    void stLrangeDblClick();
    void tbPWClick();
    void ActionShowTableVAExecute();
    void cbShowTableValsClick();
    void edP584Change();
    void tbKChange();
    void edPS1Change();
    void veCutPtrChanged(int row, int col);
    void bbSetPuuinPtrClick();
    // Entering a degree box (or the area count in the dynamic-sync way)
    // makes the area count the box to type in and the zone counts shown only.
    void edPS1Enter();
    void edAreaNoEnter();
    // The fixed example of the dynamic-sync profile on imgCutIV; changes no input.
    void DrawDynamicSyncSketch();
    QImage imgCutIV;
    QWidget* cutIVView = nullptr;
    QLineEdit *edSysAdd, *edPL, *edNN1, *edNN2, *edNN3;
    QLabel *stPS4, *stPS5;
    QLabel *stCutPtrD2, *stCutPtrL, *stCutPtrPL, *stCutPtrBL, *StaticText15, *StaticText21;
    // The cutter page's item list; its first category always stays open.
    TCategoryList* cbCutting = nullptr;
    TCategoryList *cbProfile1 = nullptr, *cbPart2 = nullptr, *cbPart3 = nullptr;
    void CategoryCollapsed(TCategoryList* list, int category, bool collapsed);
    // Developer sweep of the Cutting II shape factor over L (j = first..last
    // tenths of the knife circumference) and Vm (first..last percent).
    void BitBtn3Click();
    void BitBtn5Click();
    void BitBtn6Click();
    int sweepFirstL = 3, sweepLastL = 25, sweepFirstV = -20, sweepLastV = 20;
    QPushButton *BitBtn3, *BitBtn5, *BitBtn6;
    QPlainTextEdit *Memo1, *Memo2, *Memo3;
    QTableView* sgVM = nullptr;
    CamTextModel* vmModel = nullptr;
    int nSyncBusy = 0;
    CutterSyncRun m_lastSync;
    QLabel *stCutIVinf, *StaticText20;
    QCheckBox* cbCutPtrModifyY;
    double dLd1 = 1884.939, dLd2 = 785.398, dLk = 1884.939;
    bool bInputLock = false;
    CutterIn m_cutterIn;
    CutterRun m_cutterRun;
    QLineEdit *edLd1, *edLd2, *edK, *edPS1, *edPS2, *edPS3, *edPSS;
    QLabel *stLrange, *stVcp, *stKmin, *stKmax;
    QPushButton* bbSetPu;
    QGroupBox* gbK;
    QSlider* tbK;
    QTableWidget* sgCutterRlt;
    // The grid's pop-up menu.
    void PopupMenu1Popup();
    void sgCAMtableRightClick(int x);
    void puFastInputClick();
    bool puInser1point1Click();
    bool puDelete1Click();
    bool ImportPoint1Click();
    bool ExportPoints1Click();
    TECAM_FastInput_F& FastInputDialog();
    // Shows the batch-input dialog modally (tests replace it); true on OK.
    std::function<bool(TECAM_FastInput_F&)> runFastInputDialog;
    QMenu* PopupMenu1 = nullptr;
    QAction *puFastInput, *puInser1point1, *puDelete1, *ImportPoint1, *ExportPoints1;
    // Profile1 page.
    void edProfile1Change();
    void edPointsChange();
    bool bbCreateProfileTBClick();
    void DrawProfile1Sketch(const CamProfileOut* out);
    // The table from the drive's data array.
    bool bbRAryClick();
    void edFromAreaNoChange();
    QGroupBox* gbLoadFromTable;
    QRadioButton *rbLoadFromCap, *rbLoadFromAryAdr;
    QLineEdit *edFromAreaNo, *edAdr, *edSize;
    QPushButton* bbRAry;
    QLabel *StaticText14, *stCAPinf;
    // Drive commands.
    bool DownloadAll();
    void cbDownloadAllClick();
    void cbOnlyTableClick(QCheckBox* part);
    bool bbDownloadStep1Click();
    bool bbDownloadStep2Click();
    bool bbDownloadStep3Click();
    bool tbReadDrvClick();
    void ShowCamParameters();
    // The step 3 controls set from an engage word (nCamPara[7] keeps it, so a
    // part beyond a list's items is sent again as it was).
    void ShowStep3(std::int32_t p588);
    void cbEngagePanelClick();
    void Timer1Timer();
    bool bbEngageRunClick();
    bool bbBurnToROMClick();
    void Timer2Timer();
    bool bBurnOK = false;
    std::chrono::steady_clock::time_point nBurnStartTick{};  // when the burn command went out
    bool EngageHeld() const { return m_engageHold; }
    // Asks a Yes/No question (a message box; the tests replace it).
    std::function<bool(const std::string&)> askYesNo;
    // The setting page of a creation way's step 2 (nullptr: none).
    QWidget* MethodPage(int way) const;

    void DrawCamBackground(int highlight);
    bool DrawCurve(int first, int last);
    bool DrawAxisLabels();
    bool DrawCircuit();
    bool DrawCircuitCurve();
    void imgCAMMouseDown(int x, int y);
    void imgCAMMouseMove(int x, int y);
    void imgCAMMouseUp();
    void imgCAMDblClick();

    bool SetEcamOnOff(bool on);
    void ShowEcamOnOffState(bool on);
    void MasterSpeedChange();
    void edAreaNoChange();
    void edUnitChange();
    void edUnitInCutterChange();

    void cbP588_U_0Click();
    void cbP588_U_1Click(QCheckBox* clicked);
    void btInfReflashClick();
    void BitBtn1Click();
    void Button4Click();
    void BitBtn2Click();
    // One of the four colour panels: a chosen colour becomes the curve's
    // colour and, except for V0, the curves are drawn again.
    void paPosLineClick(QPushButton* panel);
    // Asks for a colour (the colour dialog; the tests replace it). An
    // invalid colour: nothing chosen.
    std::function<QColor(const QColor&)> pickColour;

    // Grid texts of the point columns, as the rules read them.
    CamGridTexts GridTexts() const;
    CamStepTexts StepTexts() const;
    CamStep3 Step3() const;

    // ---- components the tests and other parts reach ----
    QTableWidget* sgCAMtable = nullptr;
    QTableWidget* sgInf = nullptr;
    QLineEdit *edAreaNo, *edP581, *edP583, *edP584, *edP585, *edP586, *edP587, *edP589, *edP590, *edP591, *edP592V,
        *edP519, *ed_nDetailY_No, *ed_nS, *edNNS;
    QLineEdit *edMaster_V, *edPulseM, *edPulseS, *edUnit, *edUnitInCutter;
    QLineEdit *edProfile1_S[5], *edPoints_S[5], *edLead;
    QLineEdit *edGearA, *edGearB, *edKnifeNo, *edD1, *edD2, *edEncoderPs, *edPu, *edBigL, *edVcp;
    QCheckBox* cbAssignCMN;
    QLineEdit *edAssignCMN, *edSapRate;
    QCheckBox *cbHaveP584, *cbDownloadAll, *cbOnlyTable, *cbOnlyPar, *cbOnlyEngage, *cbEngagePanel, *cbShowTableVals;
    QComboBox *cbAutoMatchWay, *cbP519;
    QTableWidget *sgM, *veCutPtr, *veCutPtrAdv;
    QPushButton *bbCreateProfileTB, *bbCreateCutIV, *bbCuterPrinter, *bbCreatePoly3, *bbDownloadStep1, *bbBurnToROM,
        *bbDownloadStep2, *bbDownloadStep3, *bbDownload, *bbEngageRun;
    QToolButton *tbOpen, *tbSave, *tbReadDrv, *tbPW;
    QProgressBar* ProgressBar1;
    QLabel *stStepInf, *StaticText2, *saEngageStatus, *lbEngageStatus, *Label11, *Label12, *Label13;
    QLabel* Label7;
    QWidget *tsProfile1, *tsCutting, *tsCuttingIV, *tsPoly3, *tbCutPrint, *tsStep2, *tsStep3, *tsStep4, *paEngagePanel;
    QWidget *TabSheet3, *TabSheet4, *TabSheet7, *TabSheet9, *TabSheet10, *TabSheet18, *tsPolyProp, *TabSheet5;
    QImage imgProfile1;
    QWidget* profileView = nullptr;
    QCheckBox *cbPulseM, *ckY, *ckY1, *ckY2, *ckY_V0, *cbShowPointPos, *cbSecLine, *cbCircuitPlusOffset, *CheckBox3;
    QCheckBox *cbP588_U_0, *cbP588_U_1, *cbP588_U_2, *cbP588_U_8;
    QComboBox *gbP588_X, *gbP588_Y, *gbP588_Z, *gbP588_S, *cbP588_BA, *rgP588_U2, *cbCreateTable;
    QLabel *stWorkVer, *stMaster_V2, *lbMaster_V2_Unit, *lbY2_Unit, *lbV2_Unit, *stY, *stY2, *stV, *stV2, *stA, *stX,
        *lbNewV, *stVm2_Fnt, *Label14, *StaticText23, *stD1unit, *stD2unit, *stKnifeRUnit, *stEncoderRUnit, *stLunit;
    QPushButton *bbECAM_ON_OFF, *bbDraw, *bbPrev, *bbNext, *bbCreatTable, *BitBtn1, *BitBtn2, *bbCutterOk,
        *btInfReflash, *Button4, *paPosLine, *paPosY1Line, *paPosY2Line, *paPosY1_0Line;
    QToolButton *tbNewEdit, *ToolButton1;
    QTabWidget* pcSetting = nullptr;
    QWidget *tsBlank, *tsTable;
    // The table boxes P5-81 to P5-84 (one row each) and where they stand:
    // the page of each way, the dynamic-sync page (the area count), the
    // parameter step (P5-83 and P5-84, with their rows there).
    QWidget* paTable = nullptr;
    std::array<QWidget*, 4> boxRows{};
    QWidget *tableHome = nullptr, *tableProfile = nullptr, *tableCutter = nullptr, *tablePoly = nullptr,
            *tablePrinter = nullptr, *areaSync = nullptr;
    std::array<QWidget*, 2> step3Slots{}, step3Rows{};
    QLabel* stP582 = nullptr;
    void PlaceTableBoxes(int way);
    QTabWidget* pcView = nullptr;
    QTimer *Timer1 = nullptr, *Timer2 = nullptr;
    CamImageView *chartView, *circuitView;
    QColor colY{255, 0, 0}, colV{128, 0, 128}, colA{0, 128, 0}, colV0{0, 0, 0xA0};
    int nCreateStep = 1;
    // Where the pointer's press marker stands on the chart (x < 0: none).
    QPoint pressMark{-1, -1};

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildForm();
    void BuildPoly3Page();
    void BuildPoly3DevPage();
    double Poly3Factor() const;
    bool WritePoly3Samples(const std::vector<std::string>& row);
    void FormActivate();
    void FormDeactivate();
    void FormClose();
    void FillGridFromTable();
    void UpdateYRow();
    void FitCamTableColumn(int col);
    void ReleaseEngageHold();
    void ApplyEcdInputs(const CamEcdData& d);
    void BuildGridMenu();
    bool ReadCutterInputs(int method, CutterIn& in);
    void ShowCutterRun(const CutterIn& in, const CutterRun& r);
    bool RunCutter(int method);
    void ShowSyncRun(const CutterSyncRun& run, bool haveP584);
    bool RunFastInput(QWidget* page);
    bool ResizePoints(bool insert);
    std::vector<std::string> GridRow(int row) const;
    void SetGridRow(int row, const std::vector<std::string>& texts);
    TECAM_FastInput_F* m_fastInput = nullptr;
    bool m_closed = false;
    bool m_engageHold = false;
    int m_profileGuard = 0;
    bool m_inTimer2 = false;
    bool m_lossSaidAtBurn = false;  // the link loss state when the burn started

    bool m_diagShown = false;
    QWidget* m_content = nullptr;
};

// A combo box that reports its drop-down, close-up and the pointer entering it.
QComboBox* NewDropCombo(QWidget* parent, std::function<void()> down, std::function<void()> up,
                        std::function<void()> enter);

TE_CAM_F* OpenECamWindow(TMain_F& main);
void ConnectECam(TMain_F& main);

}  // namespace kivo
