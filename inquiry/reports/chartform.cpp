#include "chartform.h"

#include "dialogs.h"
#include "shell.h"
#include "tdb.h"
#include "workbook.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The "в зависимости от" list; its positions are the groupings of the counts.
const QStringList kDependOn = {
    QStringLiteral("вида запроса"),      QStringLiteral("темы запроса"),     QStringLiteral("результата ответа"),
    QStringLiteral("исполнителя"),       QStringLiteral("статуса заявителя"), QStringLiteral("вида поступления"),
    QStringLiteral("способа выдачи")};
constexpr int kByType = 0, kByTopic = 1, kByResult = 2, kByExecutor = 3;
constexpr int kReceived = 0, kExecuted = 1;
constexpr int kBars = 0, kPie = 1;

const char *const kNameProperty = "pointName";

// Each point its own colour, the same in both series: hues spread by the golden angle.
QColor PointColor(int i) { return QColor::fromHsv((i * 137 + 10) % 360, 150, 235); }

QString LegendText(const QString &name, double value)
{
    return name + QStringLiteral(" — ") + QString::number(value, 'g', 12);
}

QButtonGroup *RadioGroup(QGroupBox *box, const QStringList &items)
{
    auto *group = new QButtonGroup(box);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 4);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i), box);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    group->button(0)->setChecked(true);
    return group;
}
} // namespace

TChartForm::TChartForm(TDB &db, const QStringList &typeIds, const QStringList &typeNames, int currentType,
                       QWidget *parent)
    : QDialog(parent), m_db(db), m_typeIds(typeIds)
{
    setObjectName(QStringLiteral("ChartForm"));
    setWindowTitle(QStringLiteral("Диаграммы"));
    setProperty("helpContext", HelpContext);
    resize(860, 580);

    auto *params = new QGroupBox(QStringLiteral("Параметры"), this);
    params->setObjectName(QStringLiteral("gbParams"));
    params->setFixedWidth(230);
    auto *col = new QVBoxLayout(params);

    auto *kindBox = new QGroupBox(QStringLiteral("Вид диаграммы"), params);
    kindBox->setObjectName(QStringLiteral("rgChartKind"));
    rgChartKind = RadioGroup(kindBox, {QStringLiteral("Линейчатая"), QStringLiteral("Круговая")});
    col->addWidget(kindBox);

    col->addWidget(new QLabel(QStringLiteral("Вид запросов"), params));
    cbInqType = new QComboBox(params);
    cbInqType->setObjectName(QStringLiteral("cbInqType"));
    cbInqType->addItems(typeNames);
    cbInqType->setCurrentIndex(qBound(0, currentType, int(typeNames.size()) - 1));
    col->addWidget(cbInqType);

    col->addWidget(new QLabel(QStringLiteral("в зависимости от"), params));
    cbDependOn = new QComboBox(params);
    cbDependOn->setObjectName(QStringLiteral("cbDependOn"));
    cbDependOn->addItems(kDependOn);
    col->addWidget(cbDependOn);

    col->addWidget(new QLabel(QStringLiteral("Период"), params));
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const auto dateEdit = [&](const char *name, const QDate &date) {
        auto *edit = new QDateEdit(params);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setLocale(russian);
        edit->setDisplayFormat(QStringLiteral("d MMMM yyyy 'г.'"));
        edit->setCalendarPopup(true);
        edit->setDate(date);
        return edit;
    };
    const QDate today = Session().TodayDate();
    auto *from = new QHBoxLayout;
    from->addWidget(new QLabel(QStringLiteral("с"), params));
    dtDateStart = dateEdit("dtDateStart", QDate(Session().CurrentYear, 1, 1));
    from->addWidget(dtDateStart, 1);
    col->addLayout(from);
    auto *to = new QHBoxLayout;
    to->addWidget(new QLabel(QStringLiteral("по"), params));
    dtDateEnd = dateEdit("dtDateEnd", today);
    to->addWidget(dtDateEnd, 1);
    col->addLayout(to);

    auto *dateBox = new QGroupBox(QStringLiteral("Показывать количество"), params);
    dateBox->setObjectName(QStringLiteral("rgDate"));
    rgDate = RadioGroup(dateBox, {QStringLiteral("поступивших"), QStringLiteral("исполненных")});
    col->addWidget(dateBox);
    col->addStretch(1);

    const auto button = [&](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, params);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        col->addWidget(b);
    };
    button(btnShow, "btnShow", QStringLiteral("Показать"));
    button(btnExcel, "btnExcel", QStringLiteral("Передать в Excel"));
    button(btnSave, "btnSave", QStringLiteral("Сохранить в файл"));
    button(btnCancel, "btnCancel", QStringLiteral("Закрыть"));

    m_chart = new QChart;
    m_chart->setBackgroundRoundness(0);
    m_chart->setDropShadowEnabled(false);
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->legend()->setShowToolTips(true);
    sLinear = new QHorizontalBarSeries(this);
    sLinear->setObjectName(QStringLiteral("sLinear"));
    sLinear->setBarWidth(0.9);
    sLinear->setLabelsVisible(true);
    sLinear->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    sLinear->setLabelsFormat(QStringLiteral("@value"));
    sRound = new QPieSeries(this);
    sRound->setObjectName(QStringLiteral("sRound"));
    sRound->setPieSize(0.7);
    chartView = new QChartView(m_chart, this);
    chartView->setObjectName(QStringLiteral("Chart"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(400, 300);

    auto *main = new QHBoxLayout(this);
    main->addWidget(params);
    main->addWidget(chartView, 1);

    activateSeries(kBars);

    connect(rgChartKind, &QButtonGroup::idClicked, this, &TChartForm::rgChartKindClick);
    connect(cbDependOn, &QComboBox::activated, this, &TChartForm::cbDependOnChange);
    connect(cbInqType, &QComboBox::activated, this, &TChartForm::cbInqTypeChange);
    connect(btnShow, &QPushButton::clicked, this, &TChartForm::btnShowClick);
    connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(); });
    connect(btnSave, &QPushButton::clicked, this, &TChartForm::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TChartForm::~TChartForm()
{
    // The series are owned here; the chart must not delete them a second time.
    m_chart->removeAllSeries();
}

// ---- the parameters' rules (user changes only) --------------------------------------------------

void TChartForm::cbDependOnChange(int index)
{
    if (index == kByType && cbInqType->currentIndex() > 0)
        cbInqType->setCurrentIndex(0);
    rgDate->button(index == kByResult || index == kByExecutor ? kExecuted : kReceived)->setChecked(true);
}

void TChartForm::cbInqTypeChange(int index)
{
    if (index > 0 && cbDependOn->currentIndex() == kByType)
        cbDependOn->setCurrentIndex(kByTopic);
}

void TChartForm::rgChartKindClick(int kind)
{
    rgChartKind->button(kind == kPie ? kPie : kBars)->setChecked(true);
    activateSeries(kind == kPie ? kPie : kBars);
}

// ---- series -------------------------------------------------------------------------------------

void TChartForm::activateSeries(int kind)
{
    if (kind == m_activeKind)
        return;
    m_activeKind = kind;
    // Only the active series is in the chart; the other keeps its points.
    for (QAbstractSeries *s : m_chart->series())
        m_chart->removeSeries(s);
    for (QAbstractAxis *axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    if (kind == kPie) {
        m_chart->addSeries(sRound);
    } else {
        m_chart->addSeries(sLinear);
        auto *counts = new QValueAxis;
        counts->setLabelFormat(QStringLiteral("%d"));
        auto *groups = new QBarCategoryAxis;
        groups->append(QStringLiteral(" "));
        groups->setVisible(false);
        m_chart->addAxis(counts, Qt::AlignBottom);
        m_chart->addAxis(groups, Qt::AlignLeft);
        sLinear->attachAxis(counts);
        sLinear->attachAxis(groups);
        double top = 0;
        for (const QBarSet *set : sLinear->barSets())
            top = qMax(top, set->at(0));
        // Room for the value at the end of the longest bar; whole numbers on the axis.
        if (top <= 8) {
            counts->setRange(0, top + 1);
            counts->setTickCount(int(top) + 2);
        } else {
            counts->setRange(0, top * 1.12);
            counts->applyNiceNumbers();
        }
    }
    labelLegend();
}

void TChartForm::clearSeries()
{
    sLinear->clear();
    sRound->clear();
}

void TChartForm::addPoint(const QString &label, double value)
{
    const int i = int(sLinear->count());
    auto *set = new QBarSet(label);
    set->append(value);
    set->setColor(PointColor(i));
    set->setBorderColor(PointColor(i).darker(130));
    set->setLabelColor(Qt::black);
    sLinear->append(set);
    QPieSlice *slice = sRound->append(label, value);
    slice->setProperty(kNameProperty, label);
    slice->setColor(PointColor(i));
    slice->setBorderColor(Qt::white);
}

void TChartForm::labelLegend()
{
    // The pie's slices show their share; the legend names every point with its count.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    for (QPieSlice *slice : sRound->slices()) {
        const double percent = slice->percentage() * 100;
        slice->setLabel(russian.toString(percent, 'f', percent == std::floor(percent) ? 0 : 1) + QStringLiteral(" %"));
        slice->setLabelVisible(true);
    }
    const QList<QLegendMarker *> markers = m_chart->legend()->markers();
    for (int i = 0; i < markers.size(); ++i) {
        if (m_activeKind == kPie && i < sRound->count()) {
            const QPieSlice *slice = sRound->slices().at(i);
            markers.at(i)->setLabel(LegendText(slice->property(kNameProperty).toString(), slice->value()));
        } else if (m_activeKind == kBars && i < sLinear->count()) {
            const QBarSet *set = sLinear->barSets().at(i);
            markers.at(i)->setLabel(LegendText(set->label(), set->at(0)));
        }
    }
}

QVector<TChartForm::Point> TChartForm::barPoints() const
{
    QVector<Point> points;
    for (const QBarSet *set : sLinear->barSets())
        points.append({set->label(), set->at(0)});
    return points;
}

QVector<TChartForm::Point> TChartForm::piePoints() const
{
    QVector<Point> points;
    for (const QPieSlice *slice : sRound->slices())
        points.append({slice->property(kNameProperty).toString(), slice->value()});
    return points;
}

QStringList TChartForm::legendTexts() const
{
    QStringList texts;
    for (const QLegendMarker *marker : m_chart->legend()->markers())
        texts << marker->label();
    return texts;
}

// ---- commands -----------------------------------------------------------------------------------

void TChartForm::btnShowClick()
{
    clearSeries();
    const int type = m_typeIds.value(cbInqType->currentIndex(), QStringLiteral("0")).toInt();
    const std::unique_ptr<TQuery> counts =
        m_db.ChartCounts(type, cbDependOn->currentIndex(), rgDate->checkedId(), dtDateStart->date(), dtDateEnd->date());
    counts->open();
    // One point per row, in the order the counts come: two groups of one name stay two.
    for (int r = 0; r < counts->recordCount(); ++r)
        addPoint(counts->valueAt(r, 1).toString(), counts->valueAt(r, 0).toDouble());
    const int kind = m_activeKind;
    m_activeKind = -1; // attach again: the axes follow the new values
    activateSeries(kind);
}

QString TChartForm::btnExcelClick()
{
    TWorkbook workbook;
    workbook.setSheetName(QStringLiteral("Отчёт"));
    const QString format = QStringLiteral("dd.MM.yyyy");
    workbook.setText(1, 1, QStringLiteral("Отчёт за период с ") + dtDateStart->date().toString(format)
                               + QStringLiteral(" по ") + dtDateEnd->date().toString(format) + QStringLiteral(". ")
                               + cbInqType->currentText() + QStringLiteral(" запросы"));
    workbook.setColumnWidth(1, 30);
    const QVector<Point> points = barPoints();
    for (int i = 0; i < points.size(); ++i) {
        workbook.setText(i + 2, 1, points.at(i).label);
        workbook.setReal(i + 2, 2, points.at(i).value);
    }
    return ShowWorkbook(workbook, QStringLiteral("Отчёт"));
}

QImage TChartForm::chartImage() const
{
    QImage image(chartView->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    chartView->render(&painter);
    return image;
}

void TChartForm::btnSaveClick()
{
    const QString path = Dialogs().saveFileAs(QStringLiteral("Сохранить диаграмму"), QStringLiteral("Диаграмма"),
                                              {QStringLiteral("Растровые изображения (.bmp) (*.bmp)")},
                                              QStringLiteral("bmp"));
    if (path.isEmpty())
        return;
    // Written beside the target and put in place whole: a failed save leaves an earlier
    // file as it was.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly) && chartImage().save(&file, "BMP") && file.commit();
    if (ok)
        ok = Shell().openDocument(QFileInfo(path).absolutePath());
    if (!ok)
        ShowError(QStringLiteral("Ошибка"),
                  QStringLiteral("Не удалось сохранить файл в указанную Вами папку. Возможно недостаточно места на диске."));
}
