#pragma once
// TChartForm «Диаграммы»: the number of inquiries of a period grouped by one property, as
// horizontal bars or a pie; the numbers can go to a workbook and the picture to a file.

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <QVector>

class QButtonGroup;
class QChart;
class QChartView;
class QComboBox;
class TDateEdit;
class QBarCategoryAxis;
class QHorizontalStackedBarSeries;
class QPieSeries;
class QPushButton;
class QValueAxis;
class TChartLegend;
class TDB;

class TChartForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 1310;

    // typeIds: the journal's own list of type ids parallel to typeNames ("0" first, for
    // «Все»); currentType: the journal's open tab.
    TChartForm(TDB &db, const QStringList &typeIds, const QStringList &typeNames, int currentType,
               QWidget *parent = nullptr);
    ~TChartForm() override;

    // One point of both series, in the order the counts came.
    struct Point {
        QString label;
        double value = 0;
    };
    // The points of the bar series and of the pie, as they hold them.
    QVector<Point> barPoints() const;
    QVector<Point> piePoints() const;
    // The legend's texts of the series shown.
    QStringList legendTexts() const;

    // ---- commands and user changes (the rules run only from these) ---------------------------
    void rgChartKindClick(int kind);
    void cbDependOnChange(int index);
    void cbInqTypeChange(int index);
    void btnShowClick();
    // Returns the path of the workbook written (empty when none).
    QString btnExcelClick();
    void btnSaveClick();
    // The chart drawn on a white picture of its size.
    QImage chartImage() const;

    // ---- controls ------------------------------------------------------------------------
    QButtonGroup *rgChartKind = nullptr; // 0 "Линейчатая", 1 "Круговая"
    QComboBox *cbInqType = nullptr;
    QComboBox *cbDependOn = nullptr;
    TDateEdit *dtDateStart = nullptr;
    TDateEdit *dtDateEnd = nullptr;
    QButtonGroup *rgDate = nullptr;      // 0 "поступивших", 1 "исполненных"
    QPushButton *btnShow = nullptr;
    QPushButton *btnExcel = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QWidget *pnChart = nullptr;        // the chart with its legend below: what is saved
    QChartView *chartView = nullptr;
    // One bar per point, each in its own row named on the left axis (a stacked series
    // whose point i has its value in row i only, so every bar keeps its own colour).
    QHorizontalStackedBarSeries *sLinear = nullptr;
    QPieSeries *sRound = nullptr;

private:
    void activateSeries(int kind);
    void clearSeries();
    void addPoint(const QString &label, double value);
    void labelLegend();

    TDB &m_db;
    const QStringList &m_typeIds;
    QChart *m_chart = nullptr;
    QValueAxis *m_counts = nullptr; // the bars' axis, hidden while the pie is shown
    QBarCategoryAxis *m_names = nullptr; // the bars' names, hidden while the pie is shown
    TChartLegend *m_legend = nullptr;
    int m_activeKind = -1;
};
