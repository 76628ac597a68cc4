// Answer letters and questionnaires: the variables of an inquiry, filling the templates,
// and a prepared file taken as the answer.

#include "tdb.h"

#include "answernames.h"
#include "dialogs.h"
#include "shell.h"
#include "yeartables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include "statement.h"
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Title of the message windows shown while building an answer letter.
const QString kAnswerCaption = QStringLiteral("Создание ответа");

// Gives an empty text for a column the dataset lacks, so one variable set works for any dataset
// shape.
QString Text(const TQuery &q, const QString &column)
{
    return q.hasField(column) ? q.asString(column) : QString();
}

// The stored date passes through LetterDate unchanged in meaning; an absent column yields
// LetterDate of an empty text.
QString DateText(const TQuery &q, const QString &column)
{
    return LetterDate(Text(q, column));
}

// All three fields stay empty when the user row is not found.
struct TExecutor {
    QString name;
    QString position;
    QString phone;
};

// A private folder for temporary questionnaires: <temporary folder>/veltika-<uid>, mode 0700,
// ours (TempDir, or the system's temporary folder when TempDir is gone). When that name is
// taken by something else, a fresh private folder.
QString PrivateTempFolder()
{
    const QString path =
        QDir(TempFolder()).filePath(QStringLiteral("veltika-%1").arg(uint(getuid())));
    // The result of mkdir is ignored, because an existing folder is acceptable; the checks that
    // follow decide whether it can be used.
    QDir().mkdir(path);
    const QFileInfo fi(path);
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // The folder is used only if it is a real directory, not a link, and owned by the current uid.
    if (fi.isDir() && !fi.isSymLink() && fi.ownerId() == getuid()) {
        QFile::setPermissions(path, ownerOnly | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        const auto p = QFileInfo(path).permissions();
        // The folder is accepted only if, after tightening, no group or other permission bit
        // remains set. Otherwise a fresh folder is made.
        if (!(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                   QFile::WriteOther | QFile::ExeOther)))
            return path;
    }
    QTemporaryDir fresh(QDir(TempFolder()).filePath(QStringLiteral("veltika-XXXXXX")));
    // Auto-removal is switched off so the folder outlives the QTemporaryDir object and the
    // questionnaire stays readable. An empty path tells the caller that no folder could be made.
    fresh.setAutoRemove(false);
    return fresh.isValid() ? fresh.path() : QString();
}

} // namespace

namespace {

// The name the user gave a template (its id as text when it is gone).
QString TemplateName(TConnection &server, qint64 id, bool questionnaire)
{
    // Questionnaire templates and answer templates live in different tables with different column
    // names.
    TStatement q(server, questionnaire ? QStringLiteral("SELECT name FROM a_templates WHERE id = ?")
                                       : QStringLiteral("SELECT template_name FROM templates WHERE id = ?"));
    q.bind(id);
    // A missing row yields the id as text, for example 17 gives "17".
    return q.next() ? q.value(0).toString() : QString::number(id);
}

// Shows why a fill failed. A template that cannot be read as RTF is named as the user knows
// it, never by its cache file; the filler's own text (which names that file) comes apart,
// as the detail. Problems of the output file are the filler's Russian text as it is.
void ShowFillError(const TRtfFiller &filler, const QString &caption, const QString &templateName)
{
    // The template is presumed at fault unless it can be read again and parsed without error. A
    // template file that will not open keeps that presumption.
    bool templateFault = true;
    QFile in(filler.inFile);
    if (in.open(QIODevice::ReadOnly)) {
        TRtfFiller probe;
        // A separate filler parses the template alone, so its result says whether the template or
        // the output caused the failure.
        probe.plainText(in.readAll(), filler.inFile);
        templateFault = !probe.errorText().isEmpty();
    }
    if (!templateFault) {
        ShowError(caption, filler.errorText());
        return;
    }
    ShowError(caption, QStringLiteral("Не удалось заполнить шаблон «%1»: он повреждён или не является документом RTF. "
                                      "Откройте его в редакторе шаблонов, исправьте и сохраните в формате RTF."
                                      "\n\nПодробности: %2")
                           .arg(templateName, filler.errorText()));
}

} // namespace

QStringList TDB::AnswerVariableNames()
{
    return {QStringLiteral("Учреждение"),     QStringLiteral("ФИО_руководителя"),
            QStringLiteral("Должность_руководителя"), QStringLiteral("Рег_номер"),
            QStringLiteral("Дата_ответа"),    QStringLiteral("Заявитель"),
            QStringLiteral("Адресат"),        QStringLiteral("Адрес"),
            QStringLiteral("Исх_номер"),      QStringLiteral("Исх_дата"),
            QStringLiteral("Краткое_содержание"), QStringLiteral("ФИО"),
            QStringLiteral("ФИО_Р"),          QStringLiteral("ФИО_Д"),
            QStringLiteral("ФИО_В"),          QStringLiteral("ФИО_Т"),
            QStringLiteral("ФИО_П"),          QStringLiteral("Доп_сведения"),
            QStringLiteral("Содержание"),     QStringLiteral("Год_рождения"),
            QStringLiteral("Номер_фонда"),    QStringLiteral("Название_фонда"),
            QStringLiteral("Основание"),      QStringLiteral("Исполнитель"),
            QStringLiteral("Должность"),      QStringLiteral("Телефон"),
            QStringLiteral("Имя_файла")};
}

QStringList TDB::QuestionnaireVariableNames()
{
    return {QStringLiteral("Учреждение"),   QStringLiteral("ФИО_руководителя"),
            QStringLiteral("Должность_руководителя"), QStringLiteral("Рег_номер"),
            QStringLiteral("Дата_рег"),     QStringLiteral("Заявитель"),
            QStringLiteral("Адрес"),        QStringLiteral("Телефон"),
            QStringLiteral("Краткое_содержание"), QStringLiteral("ФИО"),
            QStringLiteral("ФИО_Р"),        QStringLiteral("ФИО_Д"),
            QStringLiteral("ФИО_В"),        QStringLiteral("ФИО_Т"),
            QStringLiteral("ФИО_П"),        QStringLiteral("Тема"),
            QStringLiteral("Тема_запроса"), QStringLiteral("Доп_сведения"),
            QStringLiteral("Содержание"),   QStringLiteral("Год_рождения"),
            QStringLiteral("Примечание"),   QStringLiteral("Исх_номер"),
            QStringLiteral("Исх_дата"),     QStringLiteral("Поступил"),
            QStringLiteral("Исполнитель"),  QStringLiteral("Телефон_исполнителя"),
            QStringLiteral("Регистратор"),  QStringLiteral("Срок_исп"),
            QStringLiteral("Предоплата"),   QStringLiteral("Стоимость")};
}

// A status with no row, or with a legal value of 0, counts as not legal.
bool TDB::StatusIsLegal(qint64 statusId)
{
    TStatement q(zServer, QStringLiteral("SELECT legal FROM v_status WHERE id = ?"));
    q.bind(statusId);
    // Only the first row is read.
    return q.next() && q.value(0).toInt() != 0;
}

namespace {

TExecutor ReadExecutor(TConnection &server, qint64 userId)
{
    TExecutor e;
    TStatement q(server, QStringLiteral("SELECT user_name, position, phone FROM v_user WHERE id = ?"));
    q.bind(userId);
    if (q.next()) {
        e.name = q.value(0).toString();
        e.position = q.value(1).toString();
        e.phone = q.value(2).toString();
    }
    return e;
}

// The table name is put into the SQL text, while the inquiry id is bound. Documents come back in
// id order as fund, opis, unit and lists.
QVector<TDocumentRef> ReadDocuments(TConnection &server, const QString &table, qint64 inquiryId)
{
    QVector<TDocumentRef> docs;
    TStatement q(server, QStringLiteral("SELECT fund_num, opis, unit, lists FROM %1 WHERE inquiry_id = ? ORDER BY id").arg(table));
    q.bind(inquiryId);
    while (q.next())
        docs.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return docs;
}

} // namespace

QString TDB::DocumentsText()
{
    // Pending document edits are posted first, so the SELECT sees the rows as they appear on
    // screen.
    if (zDocs.isActive() && zDocs.isEditing())
        zDocs.post();
    const TQuery &q = *srcInquiry;
    // The first 10 characters are read as an ISO date: "2021-03-05 10:00" gives 2021. An
    // unparsable or empty date falls back to WorkYear.
    const QDate reg = QDate::fromString(Text(q, QStringLiteral("reg_date")).left(10), Qt::ISODate);
    const int year = reg.isValid() ? reg.year() : WorkYear;
    return DocumentsBasis(ReadDocuments(zServer, DocumentsTable(year), q.asInteger(QStringLiteral("id"))));
}

void TDB::DefineAnswerVariables(const QString &outputPath)
{
    const TQuery &q = *srcInquiry;
    const TSession &s = Session();
    TRtfFiller &e = ekrAnswer;
    // Whether the status is legal decides the applicant text, the addressee, the outgoing number
    // and which date is used.
    const bool legal = StatusIsLegal(q.asInteger(QStringLiteral("status_id")));
    // The prefix is looked up by the inquiry type number as text. An unknown type gives an empty
    // prefix.
    const QString prefix =
        InquiryTypeTexts(QStringLiteral("prefix")).value(QString::number(q.asInteger(QStringLiteral("inquiry_type"))));
    const QString subject = Text(q, QStringLiteral("subject"));
    const QString declarant = Text(q, QStringLiteral("declarant"));
    const QString contact = Text(q, QStringLiteral("declarant_contact"));
    const QString content = Text(q, QStringLiteral("content"));

    e.defineText(QStringLiteral("Учреждение"), s.Establishment);
    e.defineText(QStringLiteral("ФИО_руководителя"), s.DirectorName);
    e.defineText(QStringLiteral("Должность_руководителя"), s.DirectorPos);
    e.defineText(QStringLiteral("Рег_номер"), RegNumberText(prefix, Text(q, QStringLiteral("reg_id")),
                                                            q.asInteger(QStringLiteral("count"))));
    e.defineText(QStringLiteral("Дата_ответа"), DateText(q, QStringLiteral("result_date")));
    // For a legal status, the contact stands as the applicant. Otherwise the declarant does.
    e.defineText(QStringLiteral("Заявитель"), legal ? contact : declarant);
    e.defineText(QStringLiteral("Адресат"), AddresseeText(legal, declarant, contact));
    e.defineText(QStringLiteral("Адрес"), Text(q, QStringLiteral("address")));
    // A non-legal inquiry uses the word "обращение" in place of an outgoing number, and its
    // registration date in place of an outgoing date.
    e.defineText(QStringLiteral("Исх_номер"), legal ? Text(q, QStringLiteral("out_num")) : QStringLiteral("обращение"));
    e.defineText(QStringLiteral("Исх_дата"), DateText(q, legal ? QStringLiteral("out_date") : QStringLiteral("reg_date")));
    e.defineText(QStringLiteral("Краткое_содержание"), subject);
    e.defineText(QStringLiteral("ФИО"), subject);
    static const char *const caseNames[] = {"ФИО_Р", "ФИО_Д", "ФИО_В", "ФИО_Т", "ФИО_П"};
    // c runs from 2 to 6 and picks caseNames[c - 2]. For example, c = 2 defines ФИО_Р and c = 6
    // defines ФИО_П, each from SubjectInCase with that number.
    for (int c = 2; c <= 6; ++c)
        e.defineText(QString::fromUtf8(caseNames[c - 2]), SubjectInCase(subject, c));
    e.defineText(QStringLiteral("Доп_сведения"), content);
    e.defineText(QStringLiteral("Содержание"), content);
    e.defineText(QStringLiteral("Год_рождения"), Text(q, QStringLiteral("year_birth")));

    if (zDocs.isActive() && zDocs.isEditing())
        zDocs.post();
    const QDate reg = QDate::fromString(Text(q, QStringLiteral("reg_date")).left(10), Qt::ISODate);
    const QVector<TDocumentRef> docs = ReadDocuments(zServer, DocumentsTable(reg.isValid() ? reg.year() : WorkYear),
                                                     q.asInteger(QStringLiteral("id")));
    // With no documents, only Название_фонда is defined, and it is empty. Otherwise only
    // Номер_фонда is defined, from the first document's fund.
    if (docs.isEmpty())
        e.defineText(QStringLiteral("Название_фонда"), QString());
    else
        e.defineText(QStringLiteral("Номер_фонда"), docs.first().fund);
    e.defineText(QStringLiteral("Основание"), DocumentsBasis(docs));

    const TExecutor executor = ReadExecutor(zServer, q.asInteger(QStringLiteral("user_id")));
    e.defineText(QStringLiteral("Исполнитель"), executor.name);
    e.defineText(QStringLiteral("Должность"), executor.position);
    e.defineText(QStringLiteral("Телефон"), executor.phone);
    // The output path is given with the platform's separators.
    e.defineText(QStringLiteral("Имя_файла"), QDir::toNativeSeparators(outputPath));
}

void TDB::DefineQuestionnaireVariables(const QHash<QString, QString> &shown)
{
    const TQuery &q = *srcInquiry;
    const TSession &s = Session();
    TRtfFiller &e = ekrAnswer;
    // A text the card shows, or the row's own value when the card did not give it.
    const auto field = [&](const QString &name, const QString &fallback) {
        // A name present in shown replaces the fallback even when its shown text is empty.
        return shown.contains(name) ? shown.value(name) : fallback;
    };
    const QString prefix =
        InquiryTypeTexts(QStringLiteral("prefix")).value(QString::number(q.asInteger(QStringLiteral("inquiry_type"))));
    // The chain of fallbacks picks the first of these that is present: the card's ФИО, then its
    // Краткое_содержание, then the subject column.
    const QString subject = field(QStringLiteral("ФИО"), field(QStringLiteral("Краткое_содержание"),
                                                              Text(q, QStringLiteral("subject"))));
    const QString declarant = Text(q, QStringLiteral("declarant"));
    const QString contact = Text(q, QStringLiteral("declarant_contact"));
    const QString content = field(QStringLiteral("Содержание"), field(QStringLiteral("Доп_сведения"),
                                                                     Text(q, QStringLiteral("content"))));
    const QString topic = field(QStringLiteral("Тема"), field(QStringLiteral("Тема_запроса"),
                                                             LookupTexts(1).value(Text(q, QStringLiteral("topic_id")))));
    const TExecutor executor = ReadExecutor(zServer, q.asInteger(QStringLiteral("user_id")));

    e.defineText(QStringLiteral("Учреждение"), s.Establishment);
    e.defineText(QStringLiteral("ФИО_руководителя"), s.DirectorName);
    e.defineText(QStringLiteral("Должность_руководителя"), s.DirectorPos);
    e.defineText(QStringLiteral("Рег_номер"),
                 RegNumberText(prefix, field(QStringLiteral("Рег_номер"), Text(q, QStringLiteral("reg_id"))),
                               q.asInteger(QStringLiteral("count"))));
    e.defineText(QStringLiteral("Дата_рег"), field(QStringLiteral("Дата_рег"), DateText(q, QStringLiteral("reg_date"))));
    // With no text from the card, a blank contact gives the declarant alone. Otherwise it gives
    // "declarant (contact)": declarant A with contact B gives "A (B)".
    e.defineText(QStringLiteral("Заявитель"),
                 field(QStringLiteral("Заявитель"), IsBlank(contact) ? declarant
                                                                     : declarant + QStringLiteral(" (") + contact +
                                                                           QStringLiteral(")")));
    e.defineText(QStringLiteral("Адрес"), field(QStringLiteral("Адрес"), Text(q, QStringLiteral("address"))));
    e.defineText(QStringLiteral("Телефон"), field(QStringLiteral("Телефон"), Text(q, QStringLiteral("phone"))));
    e.defineText(QStringLiteral("Краткое_содержание"), subject);
    e.defineText(QStringLiteral("ФИО"), subject);
    static const char *const caseNames[] = {"ФИО_Р", "ФИО_Д", "ФИО_В", "ФИО_Т", "ФИО_П"};
    for (int c = 2; c <= 6; ++c)
        e.defineText(QString::fromUtf8(caseNames[c - 2]), SubjectInCase(subject, c));
    e.defineText(QStringLiteral("Тема"), topic);
    e.defineText(QStringLiteral("Тема_запроса"), topic);
    e.defineText(QStringLiteral("Доп_сведения"), content);
    e.defineText(QStringLiteral("Содержание"), content);
    e.defineText(QStringLiteral("Год_рождения"), field(QStringLiteral("Год_рождения"), Text(q, QStringLiteral("year_birth"))));
    e.defineText(QStringLiteral("Примечание"), field(QStringLiteral("Примечание"), Text(q, QStringLiteral("notes"))));
    e.defineText(QStringLiteral("Исх_номер"), field(QStringLiteral("Исх_номер"), Text(q, QStringLiteral("out_num"))));
    e.defineText(QStringLiteral("Исх_дата"), field(QStringLiteral("Исх_дата"), DateText(q, QStringLiteral("out_date"))));
    e.defineText(QStringLiteral("Поступил"),
                 field(QStringLiteral("Поступил"), LookupTexts(2).value(Text(q, QStringLiteral("source_id")))));
    e.defineText(QStringLiteral("Исполнитель"), field(QStringLiteral("Исполнитель"), executor.name));
    // The executor's phone always comes from the user row, because the card cannot override it.
    e.defineText(QStringLiteral("Телефон_исполнителя"), executor.phone);
    e.defineText(QStringLiteral("Регистратор"),
                 field(QStringLiteral("Регистратор"), LookupTexts(6).value(Text(q, QStringLiteral("registar_id")))));
    e.defineText(QStringLiteral("Срок_исп"), field(QStringLiteral("Срок_исп"), DateText(q, QStringLiteral("due_date"))));
    e.defineText(QStringLiteral("Предоплата"), field(QStringLiteral("Предоплата"), Text(q, QStringLiteral("prepaid"))));
    e.defineText(QStringLiteral("Стоимость"), field(QStringLiteral("Стоимость"), Text(q, QStringLiteral("price"))));
}

QString TDB::MakeAnswer(qint64 templateId)
{
    TQuery &q = *srcInquiry;
    // An edited inquiry row is stored before its values are read into the letter.
    if (q.isEditing())
        q.post();
    // A template id of 0 or less means the template stored on the inquiry row is used.
    if (templateId <= 0)
        templateId = q.asInteger(QStringLiteral("template_id"));
    const QString in = templateId > 0 ? TemplateCacheFileById(templateId) : QString();
    if (in.isEmpty()) {
        ShowError(kAnswerCaption, QStringLiteral("Шаблон ответа не найден в базе данных: возможно, его удалили. "
                                                 "Выберите другой шаблон."));
        return {};
    }
    const QString out = AnswerFilePath(false);
    // Variables are cleared and the blank names set before any are defined, so nothing is carried
    // over from the previous fill.
    ekrAnswer.clearVariables();
    ekrAnswer.setBlankNames(AnswerVariableNames());
    DefineAnswerVariables(out);
    ekrAnswer.inFile = in;
    ekrAnswer.outFile = out;
    if (!ekrAnswer.run()) {
        ShowFillError(ekrAnswer, kAnswerCaption, TemplateName(zServer, templateId, false));
        return {};
    }
    // An empty return means a message has already been shown. Otherwise the path of the filled
    // file is returned.
    return out;
}

QString TDB::MakeQuestionnaire(const QHash<QString, QString> &shownTexts)
{
    TQuery &q = *srcInquiry;
    // An inquiry with no topic reads as 0 and matches only the general templates.
    const qint64 topic = q.asInteger(QStringLiteral("topic_id")); // none chosen yet: 0
    zATpls.close();
    // Lists templates for all topics (topic 0) together with those for this inquiry's topic.
    zATpls.setSqlLine(1, QStringLiteral("WHERE topic_id IN (0, :topic)"));
    zATpls.setParam(QStringLiteral("topic"), topic);
    zATpls.open();
    if (zATpls.isEmpty()) {
        ShowInfo(QStringLiteral("Анкета"), QStringLiteral("Нет шаблона анкеты для темы запроса."));
        return {};
    }
    // When both a general and a topic template exist, the row is moved to the one for this topic.
    if (zATpls.recordCount() > 1)
        zATpls.locate(QStringLiteral("topic_id"), topic);
    ekrAnswer.clearVariables();
    ekrAnswer.setBlankNames(QuestionnaireVariableNames());
    const QString in = QuestionnaireCacheFile();
    DefineQuestionnaireVariables(shownTexts);
    QString out;
    // When AnketaEnabled is off, the questionnaire is written to temp.rtf in the private folder.
    // Each later run overwrites it.
    if (Session().AnketaEnabled) {
        out = AnswerFilePath(true);
    } else {
        const QString folder = PrivateTempFolder();
        if (folder.isEmpty()) {
            ShowError(QStringLiteral("Анкета"), QStringLiteral("Не удалось создать временную папку в «%1».")
                                                     .arg(QDir::toNativeSeparators(TempFolder())));
            return {};
        }
        out = QDir(folder).filePath(QStringLiteral("temp.rtf"));
    }
    ekrAnswer.inFile = in;
    ekrAnswer.outFile = out;
    if (!ekrAnswer.run()) {
        // The error names the template from the current zATpls row.
        ShowFillError(ekrAnswer, QStringLiteral("Анкета"), zATpls.asString(QStringLiteral("name")));
        return {};
    }
    return out;
}

bool TDB::ImportAnswerFile(const QString &path)
{
    TQuery &q = *srcInquiry;
    const QString target = AnswerFilePath(false);
    const QFileInfo source(path);
    // canonicalFilePath is empty for a file that does not exist, so the target's existence is
    // tested first. When the source is the target itself, no copy is made.
    const bool same = QFileInfo::exists(target) && source.canonicalFilePath() == QFileInfo(target).canonicalFilePath();
    if (!same) {
        const QString shown = QDir::toNativeSeparators(path);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            ShowError(QStringLiteral("Ответ"),
                      QStringLiteral("Не удалось прочитать файл «%1»: %2.").arg(shown, in.errorString()));
            return false;
        }
        // The copy is refused while another program holds the target, and the source stays
        // untouched.
        if (TRtfFiller::IsHeldByOffice(target)) {
            ShowError(QStringLiteral("Ответ"), QStringLiteral("Файл «%1» открыт в другой программе. Закройте его и повторите.")
                                                   .arg(QDir::toNativeSeparators(target)));
            return false;
        }
        // QSaveFile writes beside the target and replaces it only on commit, so a failed copy
        // leaves the earlier answer in place.
        QSaveFile out(target);
        const QByteArray data = in.readAll();
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
            ShowError(QStringLiteral("Ответ"), QStringLiteral("Не удалось скопировать файл «%1» в «%2»: %3.")
                                                   .arg(shown, QDir::toNativeSeparators(target), out.errorString()));
            return false;
        }
    }
    if (!q.isEditing())
        q.edit();
    // Template id 0 marks the answer as a supplied file rather than one filled from a template. It
    // is posted before the file is opened.
    q.setValue(QStringLiteral("template_id"), 0);
    q.post();
    Shell().openInWriter(target);
    return true;
}
