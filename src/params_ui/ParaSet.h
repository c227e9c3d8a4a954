// The single-parameter dialog (the Parameter Helper): edits one parameter of
// a parameter set through a sheet made for it (digit words, control mode,
// input/output functions, communication words, ...). Created once at program
// start and reused: SetParaSet, then SetupPara, which prepares the sheet,
// shows the dialog modally and returns 1 (OK or "Write To Servo"), 2
// (Cancel) or 7 (not shown). After 1 the caller takes nValue (and
// bWriteToDrive) and writes the value itself; only the download button of
// P4-10 writes to the drive from the dialog.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "params/Para_ds.h"
#include "params_ui/ParaSetRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStyledItemDelegate;
class QTableWidget;
class QPainter;
class QStyleOptionViewItem;
class QModelIndex;

namespace kivo {

class TRadioGroup;
class PARA_CLASS;

// The [DriveAccess] setting that holds the P2-08 command word which lets the
// drive take a P4-10 download. It has no built-in value: while it is empty
// the download is refused.
inline constexpr const char* kP410EnableKey = "P410EnableWord";

class TParaSet_F : public QDialog {
    Q_OBJECT
public:
    explicit TParaSet_F(QWidget* parent = nullptr);
    ~TParaSet_F() override;

    // The set the next SetupPara edits and the mode: 1 from the parameter
    // list ("Write To Servo" offered), 3 from the PR path editor.
    void SetParaSet(PARA_CLASS* set, int mode);
    // Prepares the dialog for `rec`, shows it modally and returns the result.
    int SetupPara(const CPara_Info& rec);
    // Runs in place of the modal loop when set (tests): gets the prepared
    // dialog and returns the result.
    static std::function<int(TParaSet_F& form)> showModal;

    // The name of the sheet the last SetupPara showed ("tsNone", "tsP210", ...).
    std::string SheetName() const;

    // What the caller writes after the result 1: each (group, index, value
    // text). Most rows give their own parameter with nValue; the gear sheet
    // gives its five boxes, the homing sheet P6-00 from the value box and
    // P6-01 from its own box.
    struct PARA_RESULT {
        int group, index;
        std::string text;
    };
    std::vector<PARA_RESULT> Results() const;

    void bbOKClick();
    void bbWriteClick();
    void done(int result) override;

protected:
    // The dialog takes each sheet's size: it is placed inside the work area
    // again each time it is shown.
    void showEvent(QShowEvent* e) override;

public:
    void bbP410Click();
    // Writes `count` (1..4) 32-bit values to the parameter g * 0x100 + i at
    // once (a 32-bit set on a drive of the set's type, each value within the
    // parameter's limits); false after showing why.
    bool WriteParaWords(int code, int count, const std::int64_t* values);
    void bbSetP017Click();
    void BitBtn1Click();
    void BitBtn2Click();

    // The notch sheet's value of P2-<index>: empty for a box whose text is no
    // whole number and for P2-47 with no button checked (the drive's value
    // stays), and for any other parameter.
    std::optional<std::int64_t> GetPageValue(int group, int index) const;
    // Each showing: the caption of stP301X by model; the monitor item list of
    // the PR path sheet again after the language changed.
    void FormActivate();
    // Paints a cell of the P0-46 bit grid: a set bit (column 1) on light
    // green, every text word-wrapped and centred vertically.
    void sg1DrawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The PR path sheet (groups 6 and 7 from P6-02): the host prepares the
    // controls from the path's definition and data words; the handlers below
    // arrange them for the chosen path type, destination and source, and
    // compose the definition word into nValue (in mode 1 also into the set at
    // once; Cancel puts the set's word back).
    void rgOPT_INSClick();
    void cbPathTypeChange();
    void cbDestTypeChange();
    void cbSourTypeChange();
    void cbPR_GPChange(QObject* sender);
    void cbPR_IXChange(QObject* sender);
    void cbPR_IXDropDown();
    void edPr_DataChange();
    void cbSourceMonChange();
    // Composes a WRITE path's data word from the source controls into
    // nPathData (shown in stVal); false with the reason in gLastError. Any
    // other path type: true, nothing changed.
    bool CheckPrData();
    // The data word the caller writes with the definition word: the JUMP
    // target, the WRITE data word or the data box.
    std::string PathDataText() const;
    // nValue as a value of `rec`: its value text, or nValue in decimal when
    // `rec` cannot hold it. The PR path editor shows a WRITE value this way.
    std::string FormatValueText(CPara_Info rec) const;
    // Opens the edited parameter's help topic (a path's words share the
    // topics of P6-02 and P6-03) in the help file of the language.
    void bbPHClick();
    // Reads the caption texts again from Caption_1.ini (a developer's button).
    void BitBtn3Click();
    // The help viewer (tests replace it): help file name, topic, error.
    static std::function<bool(const std::string& file, const std::string& topic, std::string* error)> openHelp;

    // Results.
    std::int64_t nValue = 0;
    bool bWriteToDrive = false;
    int nGroup = 0, nIndex = 0, nMode = 0;
    int nPathGroup = 0, nPathIndex = 0;  // the PR path's group and definition word index
    std::int64_t nPathData = 0;          // the PR path's data word (WRITE paths)
    PARA_CLASS* pParaSet = nullptr;
    CPara_Info ParaCopy{};

    // Information panel.
    QLabel *stName, *stAbr, *stUnit, *stMaxMin, *stDef, *stDes, *st32bit, *stVal, *sstDes;
    QLabel *imgReadOnly, *imgServoOn, *imgReboot, *imgRam;
    QLineEdit* edVal;
    QPushButton *bbOK, *bbCancel, *bbWrite, *bbPH, *BitBtn3;
    QStackedWidget* pcPages;

    // Digit sheets (P1-02, P1-03, P1-32, P1-48, P1-74, P2-27, P2-32, P2-33,
    // P2-50, P5-15): up to three digit groups.
    TRadioGroup *rgDigitX, *rgDigitY, *rgDigitZ;
    QComboBox* cbP227X;
    // P1-01.
    QComboBox* cbP101X;
    QRadioButton *rbP101Z_0, *rbP101Z_1;
    TRadioGroup* rgP101U;
    // P2-10..P2-22, P2-36..P2-41.
    QWidget* paP210;
    QComboBox* cbP210;
    TRadioGroup* rgP210Z;
    // P1-44/45, P2-60..62.
    QLineEdit *edP144, *edP145, *edP260, *edP261, *edP262;
    QLabel *stValG1, *stValG2, *stValG3, *stValG4;
    QLabel *stM_260, *stM_261, *stM_262;  // the common denominator P1-45 under each numerator
    // P4-00..P4-04 alarm history.
    QComboBox *cbP400L, *cbP400H;
    QLabel* stP400H;
    // P3-01..P3-05, P3-09.
    QComboBox *cbP301X, *cbP301Y, *cbP301Z, *cbP302;
    QLabel *stP301X, *stP301Y, *stP301Z, *stP302;
    TRadioGroup *rgP303, *rgP305;
    QWidget* paP309;
    QLineEdit *edP309M, *edP309D, *edP309T, *edP309E;
    // P4-05, P4-07..09, P4-10.
    TRadioGroup* rgP405;
    QLineEdit* edP405;
    QTableWidget* sgDIO;
    TRadioGroup* rgP410;
    QPushButton* bbP410;
    QLabel* stP410State;
    // P5-04, P6-00/01.
    QComboBox *cbP5_04_X, *cbP5_04_Y, *cbP5_04_Z;
    QComboBox *cbP6_00_Path, *cbP6_00_Acc, *cbP6_00_Dec1, *cbP6_00_Dec2, *cbP6_00_Dly;
    TRadioGroup* rgP6_00_Boot;
    QLineEdit* edP601;
    QLabel* stP601_Range;
    // Notch filters.
    QWidget* paP223;
    QLineEdit *edP223, *edP224, *edP243, *edP244, *edP245, *edP246;
    QLabel *stRangP223, *stRangP224, *stRangP243, *stRangP244, *stRangP245, *stRangP246;
    QCheckBox *cbP224, *cbP244, *cbP246;
    QRadioButton *rbP247X0, *rbP247X1, *rbP247X2;
    // P1-00.
    TRadioGroup *rgP100Y, *rgP100U;
    QRadioButton* rbP100X[6];
    // P0-01, P0-02, P0-03 channels, P0-09..P0-21, P0-46 bits.
    QComboBox *cbItemsX, *cbItemsY;
    QLabel *stX, *stY, *stSetP017, *stP001Note, *Image1, *Memo1;
    QCheckBox* ckSetP017;
    QPushButton* bbSetP017;
    QPushButton *BitBtn1, *BitBtn2;
    QTableWidget* sg1;
    // P0-25..P0-42 mapping pairs.
    QLineEdit *edVal1, *edV3, *edV4, *edVal2;
    QComboBox *cbItems3, *cbItems4, *cbItems5, *cbItems6;
    QCheckBox* cbSameP025_035;
    QLabel *stHigh, *stLow, *stP035, *stP045;
    // Single-choice sheets (P2-30, P2-32, P2-33, P2-49, P2-50) and bit words
    // (P2-65, P2-66): one radio group per choice or bit.
    TRadioGroup* rgChoice;
    QComboBox* cbP249;
    std::vector<TRadioGroup*> rgBits;
    QLabel* stJustInf;
    // P5-39.
    QCheckBox *cbP539X1, *cbP539X2, *cbP539X3;
    TRadioGroup *rgP539Y, *rgP539Z;
    QLineEdit *edP539U, *edP576;
    // P5-59.
    QCheckBox *cbP559X1, *cbP559X2;
    TRadioGroup *rgP559Y, *rgP559Z;
    QLineEdit* edP559CBA;
    // P5-88.
    TRadioGroup *gbP588_Y, *gbP588_Z, *rgP588_U2;
    QCheckBox *cbP588_U_0, *cbP588_U_1, *cbP588_U_2, *cbP588_U_8;
    QComboBox* cbP588_BA;
    QLineEdit *edP589, *edP592V;
    // P5-03: X, Y, Z, W, A, B and D.
    QComboBox *cbP503X, *cbP503Y, *cbP503Z, *cbP503W, *cbP503A, *cbP503B, *cbP503D;
    // P5-98, P5-99: X, Y, Z, U of each, with their labels.
    QComboBox* cbP5_98[4];
    QComboBox* cbP5_99[4];
    QLabel* stP5_98[4];
    QLabel* stP5_99[4];
    // PR path sheet.
    QComboBox *cbPathType, *cbPr_ACC, *cbPr_DEC, *cbPr_SPD, *cbPr_DLY, *cbPr_Path;
    QWidget* gbP602_OPT;
    TRadioGroup *rgOPT_INS, *rgOPT_AUTO, *rgOPT_UNIT, *rgOPT_INC_CAP, *rgOPT_DIR, *rgOPT2_SLOW, *rgOPT2_AUTO,
        *rgOPT2_ROM;
    QLabel *stP602Acc, *stP602Dec, *stP602Spd, *stP602Dly;
    QComboBox *cbDestType, *cbPR_GP, *cbPR_IX, *cbSourType, *cbPR_GP_S, *cbPR_IX_S, *cbSourceMon;
    QLabel *stP, *stP_, *stPP_Desc, *stP_S, *stP_S_, *stSrcDesc, *stP603, *stRange, *stInf;
    QLineEdit* edPr_Data;

private:
    void BuildForm();
    QWidget* AddSheet(const char* name);
    void Prepare(const CPara_Info& rec);
    void Plain(const std::string& note);
    void Show(const char* sheet);
    void Compose(std::int64_t v);
    bool ReadValueBox();
    // Every value the dialog hands over passes the list's entry check; false
    // (the reason shown) keeps the dialog open.
    bool ResultsAccepted() const;
    std::int64_t SetValueOf(int group, int index) const;
    std::string SetTextOf(int group, int index) const;
    int Model() const;

    void PrepareDigits();
    void DigitsChanged();
    void P101Changed();
    void P210Changed();
    void GearChanged();
    void P301Changed();
    void P309Changed();
    void P504Changed();
    void P600Changed();
    void MappingChanged(QObject* sender);
    void edVal1Change();
    void edVal2Change();
    void cbSameP025_035Click();
    void MappingDescriptions();
    void P100Changed();
    void ChoiceChanged();
    void P539Changed();
    void P588Changed();
    void P503Changed();
    void P598Changed();
    void P559Changed();
    void BuildP602();
    void PrepareP602(const CPara_Info& rec);
    // The monitor items (up to 123) of cbSourceMon, kept on its index.
    void FillSourceMon();
    void ShowP002Picture();
    const CPara_Info* SetRecOf(int group, int index) const;

    // A WRITE path's destination that does not fit its field: the refusal
    // text, empty when it fits or the path is of another type.
    std::string PathDestError() const;
    // OK and "Write To Servo" on the PR path sheet: false after showing why
    // the words cannot be taken (a WRITE destination outside its field, a
    // data text that is no value).
    bool PathAccepted();
    void ShowPrError();
    std::string ParaDescription(int group, int index) const;
    void FillGroups(QComboBox* list);

    bool m_busy = false;
    // The PR path sheet: bit 24 of a POSITION word as read (the sheet has no
    // control for it) and the definition word the set held at the showing.
    std::uint32_t m_keptX01 = 0;
    std::int64_t m_setPdef = 0;
    bool m_restorePdef = false;
    std::vector<SET_ITEM> m_items;  // the alarm or monitor items of cbItemsX
    std::string m_sheet;
    int m_monLanguage = -1;  // the language cbSourceMon was built for
    QStyledItemDelegate* m_sg1Painter = nullptr;
};

// The dialog shared by the windows, made on first use; the main window makes
// it at start (ConnectParaList) and it lives until the program ends.
TParaSet_F* CreateParaSet(QWidget* parent);
extern TParaSet_F* ParaSet_F;

}  // namespace kivo
