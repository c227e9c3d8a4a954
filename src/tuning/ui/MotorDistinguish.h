// The motor parameter editor: the motor parameter set in four grids and
// radio groups, filed as .mts, read from and written to the drive, and the
// identification wizard started on it. An MDI child, one instance; the set
// reaches the grids only through ShowInForm and goes back only through
// CollectFromForm.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "tuning/Motordist_ds.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace kivo {

class TMain_F;
class TRadioGroup;
class TStaticText;
class TMotorDistinguish_Step_F;

class TMotorDistinguish_F : public QWidget {
    Q_OBJECT
public:
    explicit TMotorDistinguish_F(QWidget* parent = nullptr);
    ~TMotorDistinguish_F() override;

    MOTOR_PARA_CLASS Pars;

    bool ShowInForm(MOTOR_PARA_CLASS& set);
    bool CollectFromForm(MOTOR_PARA_CLASS& set);
    void LayoutRows();
    void CalcFeedbackResolution();

    // The file name of a save (true) or open dialog; empty: cancelled.
    std::function<std::string(bool save)> askFileName;
    // Shows the wizard modally (tests replace it).
    std::function<void(TMotorDistinguish_Step_F&)> runWizard;

    // ---- handlers ----
    void FormActivate();
    void FormClose();
    void tbSaveClick();
    void tbOpenClick();
    void tbNewEditClick();
    void tbLoadFromDrvClick();
    void tbWriteToDrvClick();
    void bbRunStepClick();
    void rgPM_00Click();
    void rgPM01_XClick();
    void rgPM01_YClick();
    void SelectCell(QTableWidget* grid, int row, int col);
    void edInputChange();

    // Motor type c = X + 2 * linear, from the radio groups.
    int MotorType() const;
    // Rows of sgPart4: PM-03 (-1 without), resolution, PM-10 (-1 for rotary), P1-55.
    struct PART4_ROWS {
        int pm03, resolution, pm10, p155;
    };
    PART4_ROWS Part4Rows() const;
    // Whether column 1 of `row` takes input.
    bool Editable(const QTableWidget* grid, int row) const;
    // Whether `row` is painted (and grey for the read-only rows).
    bool Painted(const QTableWidget* grid, int row, bool* grey) const;
    QString Cell(const QTableWidget* grid, int row, int col = 1) const;
    int RowOf(int entry) const { return m_row[static_cast<std::size_t>(entry)]; }

    // ---- components ----
    QToolButton *tbSave = nullptr, *tbOpen = nullptr, *tbNewEdit = nullptr, *tbLoadFromDrv = nullptr,
                *tbWriteToDrv = nullptr, *tbHelp = nullptr;
    QPushButton* bbRunStep = nullptr;
    TRadioGroup *rgPM_00 = nullptr, *rgPM01_X = nullptr, *rgPM01_Y = nullptr, *rgPM06X = nullptr, *rgPM06Y = nullptr;
    TStaticText *stPart1 = nullptr, *stPart2 = nullptr, *stPart3 = nullptr;
    QTableWidget *sgPart1 = nullptr, *sgPart2 = nullptr, *sgPart3 = nullptr, *sgPart4 = nullptr;
    QLineEdit* edInput = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void BuildForm();
    QTableWidget* MakeGrid(const char* name, int rows, int nameWidth);
    void SetCell(QTableWidget* grid, int row, int col, const QString& text);
    void HideEditor();
    void FillPart1();
    // ReadFromDrive and ShowInForm; a failure is shown.
    void LoadFromDrive();

    std::array<int, kMotorEntries> m_row{};  // row of an entry in sgPart1 (-1: not there)
    QTableWidget* m_editGrid = nullptr;
    int m_editRow = -1;
    bool m_updating = false;
    bool m_closed = false;
    // The form holds values loaded from the drive, opened from a file or
    // typed (not only the defaults it opens with): Write to Drive may send them.
    bool m_haveValues = false;
};

TMotorDistinguish_F* OpenMotorDistinguishWindow(TMain_F& main);
// "Motor Analysis" and "Motor Parameter Editor".
void ConnectMotorDistinguish(TMain_F& main);

}  // namespace kivo
