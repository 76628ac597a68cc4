/*
 * Shows inquiry counts of a period as horizontal bars or a pie in a dialog. «Показать» asks
 * TDB::ChartCounts for one row per group and adds each row as a point to both series at once
 * through addPoint. activateSeries then puts only the chosen series into the chart, rescales the
 * bar axis and rebuilds the legend, so switching the kind needs no new query. The legend is a
 * widget of its own below the chart. The export, the file save and the two point lists all read
 * back the points held by the series.
 */
#include "chartform.h"

#include "dateedit.h"
#include "dialogs.h"
#include "shell.h"
#include "tdb.h"
#include "workbook.h"

#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QBarCategoryAxis>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLegend>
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
// Positions in kDependOn, in the order the ChartCounts grouping takes them.
constexpr int kByType = 0, kByTopic = 1, kByResult = 2, kByExecutor = 3;
// Button ids of rgDate: count by receipt date or by execution date.
constexpr int kReceived = 0, kExecuted = 1;
// Button ids of rgChartKind and the values of m_activeKind.
constexpr int kBars = 0, kPie = 1;

// A slice keeps its name in this property, because labelLegend replaces the slice's label with its
// percentage.
const char *const kNameProperty = "pointName";

// Each point its own colour, the same in both series: twenty colours chosen to stay apart
// from each other (and from the white background), then again from the first.
QColor PointColor(int i)
{
    static const QRgb palette[] = {0xe6194b, 0x3cb44b, 0xffe119, 0x4363d8, 0xf58231, 0x911eb4, 0x42d4f4,
                                   0xf032e6, 0xbfef45, 0xfabed4, 0x469990, 0xdcbeff, 0x9a6324, 0x000000,
                                   0x800000, 0xaaffc3, 0x808000, 0xffd8b1, 0x000075, 0xa9a9a9};
    constexpr int n = int(sizeof(palette) / sizeof(palette[0]));
    // The double remainder keeps negative indexes in range as well: with twenty colours, -1 gives
    // ((-1 % 20) + 20) % 20 = 19.
    return QColor(palette[((i % n) + n) % n]);
}

QString LegendText(const QString &name, double value)
{
    // Twelve significant digits in 'g' form: a count of 5.0 shows as "5" and 2.5 as "2.5".
    return name + QStringLiteral(" — ") + QString::number(value, 'g', 12);
}

} // namespace

// The legend under the chart: a coloured square and "name — count" per point, in as many
// rows as the width needs (Qt's own legend keeps one row and cuts the names short).
class TChartLegend : public QWidget {
public:
    using QWidget::QWidget;
    struct Entry {
        QColor color;
        QString text;
    };
    // The entries are placed before the repaint, so the widget's height is right for the new
    // entries.
    void setEntries(const QVector<Entry> &entries)
    {
        m_entries = entries;
        relayout();
        update();
    }
    // Read through TChartForm::legendTexts.
    QStringList texts() const
    {
        QStringList out;
        for (const Entry &e : m_entries)
            out << e.text;
        return out;
    }

protected:
    // The rows depend on the width, so every resize places the entries again.
    void resizeEvent(QResizeEvent *) override { relayout(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QFontMetrics fm = fontMetrics();
        // The square is four pixels smaller than a text line and is drawn two pixels down, inside
        // a place of fm.height() + 2.
        const int box = fm.height() - 4;
        for (int i = 0; i < m_entries.size() && i < m_places.size(); ++i) {
            const QRect place = m_places.at(i);
            p.fillRect(QRect(place.left(), place.top() + 2, box, box), m_entries.at(i).color);
            p.setPen(Qt::black);
            // An entry capped at the available width has its text cut with an ellipsis to fit.
            p.drawText(place.adjusted(box + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(m_entries.at(i).text, Qt::ElideRight, place.width() - box - 4));
        }
    }

private:
    void relayout()
    {
        m_places.clear();
        const QFontMetrics fm = fontMetrics();
        // The width taken for entries never falls below 50, even in a very narrow widget.
        const int line = fm.height() + 2, margin = 8, available = qMax(50, width() - 2 * margin);
        // Entries in rows, centred; a row is full when the next entry does not fit.
        QVector<QVector<int>> rows(1);
        QVector<int> rowWidths(1, 0);
        QVector<int> widths;
        for (const Entry &e : m_entries) {
            // fm.height() makes room for the square and its 4-pixel gap; the text and 4 pixels
            // more follow.
            const int w = qMin(available, fm.height() + fm.horizontalAdvance(e.text) + 4);
            widths << w;
            const int spacing = rows.last().isEmpty() ? 0 : 16;
            // The first entry of a row always stays in it. With 300 available and three entries
            // 120 wide, the first row is 120 + 16 + 120 = 256; a third would make 392, so it
            // starts a second row.
            if (!rows.last().isEmpty() && rowWidths.last() + spacing + w > available) {
                rows.append(QVector<int>());
                rowWidths.append(0);
            }
            rowWidths.last() += (rows.last().isEmpty() ? 0 : 16) + w;
            rows.last().append(int(widths.size()) - 1);
        }
        m_places.resize(m_entries.size());
        for (int r = 0; r < rows.size(); ++r) {
            // Each row is centred: the 256-wide row starts at 8 + (300 - 256) / 2 = 30.
            int x = margin + (available - rowWidths.at(r)) / 2;
            for (int i : rows.at(r)) {
                m_places[i] = QRect(x, margin / 2 + r * line, widths.at(i), line);
                x += widths.at(i) + 16;
            }
        }
        // With no entries the legend collapses to no height; otherwise one line per row plus the
        // margin, which the layout keeps under the chart view.
        const int height = m_entries.isEmpty() ? 0 : int(rows.size()) * line + margin;
        if (height != this->height())
            setFixedHeight(height);
    }
    QVector<Entry> m_entries;
    QVector<QRect> m_places;
};

namespace {
// The buttons' ids are their positions in items and the first is checked; items must have at least
// one entry.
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

// m_typeIds is held by reference, so the caller's list must outlive the dialog.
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
    // The open tab is clamped to the list: tab 9 with four names selects the last name.
    cbInqType->setCurrentIndex(qBound(0, currentType, int(typeNames.size()) - 1));
    col->addWidget(cbInqType);

    col->addWidget(new QLabel(QStringLiteral("в зависимости от"), params));
    cbDependOn = new QComboBox(params);
    cbDependOn->setObjectName(QStringLiteral("cbDependOn"));
    cbDependOn->addItems(kDependOn);
    col->addWidget(cbDependOn);

    col->addWidget(new QLabel(QStringLiteral("Период"), params));
    const auto dateEdit = [&](const char *name, const QDate &date) {
        auto *edit = new TDateEdit(params);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setNullable(false);
        edit->setDisplayFormat(QStringLiteral("d MMMM yyyy 'г.'"));
        edit->setDate(date);
        return edit;
    };
    const QDate today = Session().TodayDate();
    auto *from = new QHBoxLayout;
    from->addWidget(new QLabel(QStringLiteral("с"), params));
    // The period starts on 1 January of the session's current year and ends today.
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
        // None of the buttons becomes the dialog's default button when it takes focus.
        b->setAutoDefault(false);
        col->addWidget(b);
    };
    button(btnShow, "btnShow", QStringLiteral("Показать"));
    button(btnExcel, "btnExcel", QStringLiteral("Передать в Excel"));
    button(btnSave, "btnSave", QStringLiteral("Сохранить в файл"));
    button(btnCancel, "btnCancel", QStringLiteral("Закрыть"));

    // The chart gets no parent; the chart view it is given to takes ownership of it.
    m_chart = new QChart;
    m_chart->setBackgroundRoundness(0);
    m_chart->setDropShadowEnabled(false);
    m_chart->setAnimationOptions(QChart::NoAnimation);
    // TChartLegend below the chart replaces the chart's own legend.
    m_chart->legend()->hide();
    // Both series have the form as parent, so they survive being taken out of the chart.
    sLinear = new QHorizontalStackedBarSeries(this);
    sLinear->setObjectName(QStringLiteral("sLinear"));
    sLinear->setBarWidth(0.9);
    sLinear->setLabelsVisible(true);
    sLinear->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    sLinear->setLabelsFormat(QStringLiteral("@value"));
    sRound = new QPieSeries(this);
    sRound->setObjectName(QStringLiteral("sRound"));
    // Leaves room around the pie for the slices' percent labels.
    sRound->setPieSize(0.7);
    pnChart = new QWidget(this);
    pnChart->setObjectName(QStringLiteral("pnChart"));
    // The panel is white behind both the chart and the legend, on screen and in the picture
    // chartImage renders from it.
    pnChart->setAutoFillBackground(true);
    QPalette white = pnChart->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnChart->setPalette(white);
    auto *chartColumn = new QVBoxLayout(pnChart);
    chartColumn->setContentsMargins(0, 0, 0, 4);
    chartColumn->setSpacing(0);
    chartView = new QChartView(m_chart, pnChart);
    chartView->setObjectName(QStringLiteral("Chart"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(400, 300);
    chartView->setFrameShape(QFrame::NoFrame);
    m_legend = new TChartLegend(pnChart);
    m_legend->setObjectName(QStringLiteral("legend"));
    chartColumn->addWidget(chartView, 1);
    chartColumn->addWidget(m_legend);

    auto *main = new QHBoxLayout(this);
    main->addWidget(params);
    main->addWidget(pnChart, 1);

    // m_activeKind is still -1 here, so this call runs in full and creates the axes.
    activateSeries(kBars);

    connect(rgChartKind, &QButtonGroup::idClicked, this, &TChartForm::rgChartKindClick);
    // activated fires for user choices only, so setCurrentIndex inside the rules below never
    // starts another rule.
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
    // Grouping by type over one chosen type would give a single group, so the type goes back to
    // the first entry, «Все».
    if (index == kByType && cbInqType->currentIndex() > 0)
        cbInqType->setCurrentIndex(0);
    // Results and executors are counted among executed inquiries, every other grouping among
    // received ones; the user may still change the choice.
    rgDate->button(index == kByResult || index == kByExecutor ? kExecuted : kReceived)->setChecked(true);
}

void TChartForm::cbInqTypeChange(int index)
{
    // The reverse rule: choosing one type while grouped by type switches the grouping to topic.
    if (index > 0 && cbDependOn->currentIndex() == kByType)
        cbDependOn->setCurrentIndex(kByTopic);
}

void TChartForm::rgChartKindClick(int kind)
{
    // Any kind other than the pie is taken as bars, and the radio buttons are made to show that.
    rgChartKind->button(kind == kPie ? kPie : kBars)->setChecked(true);
    activateSeries(kind == kPie ? kPie : kBars);
}

// ---- series -------------------------------------------------------------------------------------

void TChartForm::activateSeries(int kind)
{
    // Switching to the kind already shown does nothing, which is why btnShowClick resets
    // m_activeKind first.
    if (kind == m_activeKind)
        return;
    m_activeKind = kind;
    // Only the active series is in the chart; the other keeps its points.
    for (QAbstractSeries *s : m_chart->series())
        m_chart->removeSeries(s);
    // The axes are made once and added to the chart; the pie is never attached to them, they are
    // only hidden.
    if (!m_counts) {
        m_counts = new QValueAxis;
        m_counts->setLabelFormat(QStringLiteral("%d"));
        m_chart->addAxis(m_counts, Qt::AlignBottom);
        m_names = new QBarCategoryAxis;
        m_names->setGridLineVisible(false);
        m_chart->addAxis(m_names, Qt::AlignLeft);
    }
    m_counts->setVisible(kind == kBars);
    m_names->setVisible(kind == kBars);
    if (kind == kPie) {
        m_chart->addSeries(sRound);
    } else {
        m_chart->addSeries(sLinear);
        sLinear->attachAxis(m_counts);
        sLinear->attachAxis(m_names);
        double top = 0;
        for (const Point &p : barPoints())
            top = qMax(top, p.value);
        // Room for the value at the end of the longest bar; whole numbers on the axis.
        if (top <= 8) {
            m_counts->setRange(0, top + 1);
            m_counts->setTickCount(int(top) + 2);
        } else {
            m_counts->setRange(0, top * 1.12);
            m_counts->setTickCount(6);
            m_counts->applyNiceNumbers();
        }
    }
    // The legend is rebuilt on every switch, since its entries come from the series now shown.
    labelLegend();
}

// The bar sets and slices are removed from both series before new counts are added, and the axis
// names are cleared so they do not pile up over repeated shows.
void TChartForm::clearSeries()
{
    sLinear->clear();
    sRound->clear();
    if (m_names)
        m_names->clear();
}

void TChartForm::addPoint(const QString &label, double value)
{
    // Row i holds point i alone: the earlier points get a zero in it, the new one zeros in theirs.
    const int i = int(sLinear->count());
    for (QBarSet *earlier : sLinear->barSets())
        earlier->append(0.0);
    auto *set = new QBarSet(label);
    for (int k = 0; k < i; ++k)
        set->append(0.0);
    set->append(value);
    if (m_names) {
        // The axis holds each name once: a repeated name (two executors of one name) is
        // told apart by invisible marks.
        QString name = label.isEmpty() ? QStringLiteral(" ") : label;
        while (m_names->categories().contains(name))
            name += QChar(0x200B);
        m_names->append(name);
    }
    set->setColor(PointColor(i));
    set->setBorderColor(PointColor(i).darker(130));
    set->setLabelColor(Qt::black);
    sLinear->append(set);
    // The slice has the same index and colour as the bar set, so both series list the points
    // alike.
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
    QVector<TChartLegend::Entry> entries;
    // The pie's entries take their names from the property, since their labels now hold
    // percentages; the bars' entries take set i's value at its own index i.
    if (m_activeKind == kPie) {
        for (QPieSlice *slice : sRound->slices())
            entries.append({slice->color(), LegendText(slice->property(kNameProperty).toString(), slice->value())});
    } else {
        const QList<QBarSet *> sets = sLinear->barSets();
        for (qsizetype i = 0; i < sets.size(); ++i)
            entries.append({sets.at(i)->color(), LegendText(sets.at(i)->label(), sets.at(i)->at(i))});
    }
    m_legend->setEntries(entries);
}

// Reads set i's value at index i, where addPoint put that point's count.
QVector<TChartForm::Point> TChartForm::barPoints() const
{
    QVector<Point> points;
    const QList<QBarSet *> sets = sLinear->barSets();
    for (qsizetype i = 0; i < sets.size(); ++i)
        points.append({sets.at(i)->label(), sets.at(i)->at(i)});
    return points;
}

QVector<TChartForm::Point> TChartForm::piePoints() const
{
    QVector<Point> points;
    for (const QPieSlice *slice : sRound->slices())
        points.append({slice->property(kNameProperty).toString(), slice->value()});
    return points;
}

QStringList TChartForm::legendTexts() const { return m_legend->texts(); }

// ---- commands -----------------------------------------------------------------------------------

void TChartForm::btnShowClick()
{
    // A period still being typed is taken (or refused) before it is counted.
    if (!dtDateStart->acceptInput() || !dtDateEnd->acceptInput())
        return;
    clearSeries();
    // A type index outside the ids falls back to "0", the first entry «Все».
    const int type = m_typeIds.value(cbInqType->currentIndex(), QStringLiteral("0")).toInt();
    const std::unique_ptr<TQuery> counts =
        m_db.ChartCounts(type, cbDependOn->currentIndex(), rgDate->checkedId(), dtDateStart->date(), dtDateEnd->date());
    // Each row gives the count in column 0 and the group's name in column 1.
    counts->open();
    // One point per row, in the order the counts come: two groups of one name stay two.
    for (int r = 0; r < counts->recordCount(); ++r)
        addPoint(counts->valueAt(r, 1).toString(), counts->valueAt(r, 0).toDouble());
    const int kind = m_activeKind;
    // With m_activeKind reset, activateSeries cannot return early and so rescales the bar axis and
    // relabels the legend for the new counts.
    m_activeKind = -1; // attach again: the axes follow the new values
    activateSeries(kind);
}

// The title goes to row 1, column 1; from row 2 on, each point puts its name in column 1 and its
// count in column 2. The bar points are written whichever kind is shown, since both series hold
// the same points.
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
    // The picture has the panel's current size, so it includes the legend at its current height.
    QImage image(pnChart->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    pnChart->render(&painter);
    return image;
}

void TChartForm::btnSaveClick()
{
    // An empty path means the dialog was left without a file, and nothing is written.
    const QString path = Dialogs().saveFileAs(QStringLiteral("Сохранить диаграмму"), QStringLiteral("Диаграмма"),
                                              {QStringLiteral("Растровые изображения (.bmp) (*.bmp)")},
                                              QStringLiteral("bmp"));
    if (path.isEmpty())
        return;
    // Written beside the target and put in place whole: a failed save leaves an earlier
    // file as it was.
    QSaveFile file(path);
    // Each step runs only if the one before it succeeded; without commit the QSaveFile drops what
    // it wrote.
    bool ok = file.open(QIODevice::WriteOnly) && chartImage().save(&file, "BMP") && file.commit();
    if (ok)
        ok = Shell().openDocument(QFileInfo(path).absolutePath());
    if (!ok)
        ShowError(QStringLiteral("Ошибка"),
                  QStringLiteral("Не удалось сохранить файл в указанную Вами папку. Возможно недостаточно места на диске."));
}
