// Answer letters: the name helpers, the letter's variables, the template store with its
// cache files, and a prepared file taken as the answer.

#include "answernames.h"
#include "fixture.h"
#include "recordingshell.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "yeartables.h"

#include <QSqlQuery>

namespace {

// The no-break space that the expected short names place between a surname and its initials.
const QChar N(0x00A0);

// Lets expected strings write the no-break space as '~'. For example, "Иванов~И.~И." becomes the
// surname and initials joined by no-break spaces.
QString Nb(QString text) { return text.replace(u'~', N); }

// An unreadable or missing file yields an empty array, so comparing it against expected content
// fails rather than crashing.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // If the file cannot be opened, QVERIFY marks the test failed and returns from this helper
    // only; the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A template naming the given variables, separated by "|".
QByteArray TemplateOf(const QStringList &names)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 ";
    for (const QString &n : names)
        rtf += TRtfFiller::EscapeText(QStringLiteral("{") + n + QStringLiteral("}")) + "|";
    return rtf + "}";
}

// The values a filled TemplateOf(names) shows, by name.
QHash<QString, QString> ValuesIn(const QString &path, const QStringList &names)
{
    TRtfFiller reader;
    // The filled document's plain text is split on '|'. Part i belongs to names[i], and the empty
    // part after the last separator is dropped because the loop stops at names.size().
    const QStringList parts = reader.plainText(ReadAll(path)).split(u'|');
    QHash<QString, QString> values;
    // Names beyond the parts found are left out of the hash, so operator[] on them later yields an
    // empty QString.
    for (int i = 0; i < names.size() && i < parts.size(); ++i)
        values.insert(names.at(i), parts.at(i));
    return values;
}

QString InsertInquiry(int id, int regId, int count, int status, const QString &declarant, const QString &contact,
                      const QString &subject)
{
    // Placeholders %1 to %3 are filled by id, regId and status in turn. The three-string arg then
    // fills %4 to %6 with declarant, contact and subject, and count goes to %7. A null contact
    // becomes an unquoted SQL NULL.
    return QStringLiteral("INSERT INTO inquiries2026 (id, inquiry_type, reg_id, reg_date, subject, topic_id, "
                          "declarant, declarant_contact, status_id, due_date, count, result_id, result_date, "
                          "user_id, address, out_num, out_date, content, year_birth, template_id) VALUES "
                          "(%1, 1, %2, '2026-02-10', '%6', 2, '%4', %5, %3, '2026-03-10', %7, 1, '2026-03-01', 1, "
                          "'г. Тверь, ул. Советская, д. 1', '15-04/77', '2026-02-05', 'Справка о стаже', "
                          "'1950', 1)")
        .arg(id).arg(regId).arg(status).arg(declarant, contact.isNull() ? QStringLiteral("NULL") : "'" + contact + "'",
                                              subject).arg(count);
}

void InsertTemplate(TAppFolder &app, int id, const QString &name, int topic, int result, const QByteArray &rtf)
{
    TConnection c;
    app.connect(c);
    // The RTF bytes go in as a bound parameter, so braces and backslashes in the template need no
    // SQL quoting.
    TStatement(c, QStringLiteral("INSERT INTO templates (id, template_name, topic_id, result_id, rtf_data) VALUES (?, ?, ?, ?, ?)"))
        .bind(id).bind(name).bind(topic).bind(result).bind(rtf).exec();
}

void InsertQuestionnaire(TAppFolder &app, int id, int topic, const QByteArray &rtf)
{
    TConnection c;
    app.connect(c);
    // Every questionnaire template inserted here is named 'Анкета'; only id, topic and content
    // vary.
    TStatement(c, QStringLiteral("INSERT INTO a_templates (id, name, topic_id, rtf_data) VALUES (?, 'Анкета', ?, ?)"))
        .bind(id).bind(topic).bind(rtf).exec();
}

} // namespace

class TstAnswers : public QObject {
    Q_OBJECT
private slots:
    void shortName_data();
    void shortName();
    void surnameDative_data();
    void surnameDative();
    void addressee_data();
    void addressee();
    void addresseeAgreesWithBody_data();
    void addresseeAgreesWithBody();
    void maidenNameInAllCases_data();
    void maidenNameInAllCases();
    void documentsAndNumber();

    void importAndCopy();
    void unreadableImportAddsNothing();
    void cacheFollowsTheDatabase();
    void loadAndDelete();
    void fileReleased();

    void answerLetter();
    void answerWithoutDocumentsAndAsCopy();
    void answerFailuresKeepOldFile();
    void questionnaire();
    void importAnswerFile();
};

void TstAnswers::shortName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Runs of blanks are collapsed and outer blanks trimmed. A two-word name keeps the no-break
    // space after its single initial, and one word stays as given.
    QTest::newRow("three words") << "Иванов Иван Иванович" << Nb("Иванов~И.~И.");
    QTest::newRow("two words") << "Иванов Иван" << Nb("Иванов~И.~");
    QTest::newRow("one word") << "Иванов" << "Иванов";
    QTest::newRow("double blanks") << "Иванов  Иван  Иванович" << Nb("Иванов~И.~И.");
    QTest::newRow("leading and trailing blanks") << "  Иванов Иван Иванович " << Nb("Иванов~И.~И.");
    QTest::newRow("empty") << "" << "";
}

void TstAnswers::shortName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(ShortName(name), expected);
}

void TstAnswers::surnameDative_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The dative is chosen by the surname's ending. Endings in -ей and unlisted letters stay
    // unchanged, and both halves of a hyphenated surname are declined.
    QTest::newRow("а") << Nb("Иванова~М.~С.") << Nb("Ивановой~М.~С.");
    QTest::newRow("в") << "Иванов И. И." << "Иванову И. И.";
    QTest::newRow("н") << "Пушкин" << "Пушкину";
    QTest::newRow("ой") << "Толстой Л. Н." << "Толстому Л. Н.";
    QTest::newRow("ий") << "Достоевский" << "Достоевскому";
    QTest::newRow("ая") << "Толстая С. А." << "Толстой С. А.";
    QTest::newRow("ей stays") << "Соловей И. И." << "Соловей И. И.";
    QTest::newRow("ия") << "Берия Л. П." << "Берии Л. П.";
    QTest::newRow("double") << "Петров-Водкин К. С." << "Петрову-Водкину К. С.";
    QTest::newRow("unlisted letter") << Nb("Шевчук~И.~И.") << Nb("Шевчук~И.~И.");
    QTest::newRow("empty") << "" << "";
}

void TstAnswers::surnameDative()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(SurnameDative(name), expected);
}

void TstAnswers::addressee_data()
{
    QTest::addColumn<bool>("legal");
    QTest::addColumn<QString>("declarant");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("expected");
    // The maiden name in brackets follows the short dative name, after a trailing space.
    QTest::newRow("person with maiden name") << false << "Петрова (Иванова) Мария Сергеевна" << QString()
                                             << Nb("Петровой~М.~С. (Иванова) ");
    QTest::newRow("person with initials") << false << "Иванов И.И." << QString() << "Иванову И.И.";
    // The same consonant-final surname is declined for a man and kept for a woman.
    QTest::newRow("person, consonant-final man") << false << "Шевчук Андрей Петрович" << QString()
                                                 << Nb("Шевчуку~А.~П.");
    QTest::newRow("person, consonant-final woman") << false << "Шевчук Анна Петровна" << QString()
                                                   << Nb("Шевчук~А.~П.");
    QTest::newRow("person, double surname with maiden name")
        << false << "Петрова-Водкина Людмила Ивановна (Иванова)" << QString()
        << Nb("Петровой-Водкиной~Л.~И. (Иванова)");
    QTest::newRow("person, woman's -ия") << false << "Гулия Нина Александровна" << QString() << Nb("Гулии~Н.~А.");
    QTest::newRow("person, -ка") << false << "Глинка Михаил Иванович" << QString() << Nb("Глинке~М.~И.");
    QTest::newRow("person, noun in -ой") << false << "Сковорода Григорий Саввич" << QString()
                                         << Nb("Сковороде~Г.~С.");
    // An organisation's blank or missing contact leaves the organisation alone. A contact is added
    // after CRLF in short dative form, and its bracketed remark is dropped.
    QTest::newRow("organisation alone") << true << "ООО «Заря»" << QString() << "ООО «Заря»";
    QTest::newRow("organisation, blank contact") << true << "ООО «Заря»" << "  " << "ООО «Заря»";
    QTest::newRow("organisation, contact") << true << "ООО «Заря»" << "Сидорова Анна Павловна (бухгалтер)"
                                           << Nb("ООО «Заря»\r\nСидоровой~А.~П.");
    QTest::newRow("organisation, contact with initials") << true << "Суд" << "Петров П.П." << "Суд\r\nПетрову П.П.";
    QTest::newRow("organisation, consonant-final contact") << true << "АО «Заря»" << "Ким Олег Николаевич"
                                                           << Nb("АО «Заря»\r\nКиму~О.~Н.");
}

void TstAnswers::addressee()
{
    QFETCH(bool, legal);
    QFETCH(QString, declarant);
    QFETCH(QString, contact);
    QFETCH(QString, expected);
    QCOMPARE(AddresseeText(legal, declarant, contact), expected);
}

// The letter names the declarant twice, in the addressee and, when the inquiry is about the
// declarant, in the body ({ФИО_Д}): both must give the same dative surname.
void TstAnswers::addresseeAgreesWithBody_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"Петрова-Водкина Людмила Ивановна", "Петров-Водкин Кузьма Сергеевич",
                             "Немирович-Данченко Владимир Иванович", "Гулия Нина Александровна",
                             "Данелия Мария Георгиевна", "Шевчук Иван Петрович", "Ким Олег Николаевич",
                             "Дзюба Анна Петровна", "Сковорода Григорий Саввич", "Толстой Лев Николаевич",
                             "Петрова (Иванова) Мария Сергеевна"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TstAnswers::addresseeAgreesWithBody()
{
    QFETCH(QString, name);
    const QString body = SubjectInCase(name, 3);
    const QString addressee = AddresseeText(false, name, QString());
    // The first word of the addressee, cut at the first no-break space, must equal the first word
    // of the full dative name.
    QCOMPARE(addressee.section(QChar(0x00A0), 0, 0), body.section(u' ', 0, 0));
    // An organisation's contact person is put into the dative the same way.
    const QString contact = TakeBracketPart(name).rest;
    // The line after '\n' is the contact, since the CRLF leaves '\r' at the end of the first line;
    // its surname is cut at the first no-break space.
    QCOMPARE(AddresseeText(true, QStringLiteral("ООО «Заря»"), contact).section(u'\n', 1).section(QChar(0x00A0), 0, 0),
             SubjectInCase(contact, 3).section(u' ', 0, 0));
}

void TstAnswers::maidenNameInAllCases_data()
{
    QTest::addColumn<int>("grammaticalCase");
    QTest::addColumn<QString>("expected");
    // Case numbers 2 to 6 stand for genitive through prepositional. In each, the bracketed maiden
    // name stays in the nominative.
    QTest::newRow("Р") << 2 << "Петровой (Иванова) Марии Сергеевны";
    QTest::newRow("Д") << 3 << "Петровой (Иванова) Марии Сергеевне";
    QTest::newRow("В") << 4 << "Петрову (Иванова) Марию Сергеевну";
    QTest::newRow("Т") << 5 << "Петровой (Иванова) Марией Сергеевной";
    QTest::newRow("П") << 6 << "Петровой (Иванова) Марии Сергеевне";
}

void TstAnswers::maidenNameInAllCases()
{
    QFETCH(int, grammaticalCase);
    QFETCH(QString, expected);
    QCOMPARE(SubjectInCase(QStringLiteral("Петрова (Иванова) Мария Сергеевна"), grammaticalCase), expected);
    // At the end of the text it is kept right after the surname all the same.
    QCOMPARE(SubjectInCase(QStringLiteral("Петрова Мария Сергеевна (Иванова)"), grammaticalCase), expected);
}

void TstAnswers::documentsAndNumber()
{
    // Documents of the same fund and inventory share one "Ф.5. Оп.1." prefix, with their units
    // joined by commas. A new fund starts after a semicolon, and an empty list gives an empty
    // string.
    QCOMPARE(DocumentsBasis({{"5", "1", "12", "1-30"}, {"5", "1", "14", "2-8"}, {"7", "2", "3", "10"}}),
             QStringLiteral("Ф.5. Оп.1. Д.12. Л.1-30, Д.14. Л.2-8; Ф.7. Оп.2. Д.3. Л.10"));
    QCOMPARE(DocumentsBasis({}), QString());
    // A count of 1 adds nothing to the number, while a count of 2 adds "/2".
    QCOMPARE(RegNumberText("С", "12", 1), QStringLiteral("С12"));
    QCOMPARE(RegNumberText("С", "12", 2), QStringLiteral("С12/2"));
    QCOMPARE(LetterDate("2026-03-01"), QStringLiteral("01.03.2026"));
    // LetterDate drops any time part, and an empty date stays empty.
    QCOMPARE(LetterDate("2026-03-01 10:15:00"), QStringLiteral("01.03.2026"));
    QCOMPARE(LetterDate(QString()), QString());
}

void TstAnswers::importAndCopy()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    const QString file = app.file(QStringLiteral("Ответ положительный.rtf"));
    WriteAll(file, "{\\rtf1 letter}");
    TDB db;
    db.SetTemplateListForEditor(true);
    // The template's name comes from the file name without extension. The test expects result_id 1
    // and topic_id 0 on import, with the row pending.
    QVERIFY(db.ImportTemplate(file));
    QCOMPARE(db.zTemplates.state(), TQuery::State::Insert); // pending until stored
    QCOMPARE(db.zTemplates.asString("template_name"), QStringLiteral("Ответ положительный"));
    QCOMPARE(db.zTemplates.asInteger("result_id"), 1);
    QCOMPARE(db.zTemplates.asInteger("topic_id"), 0);
    db.PostTemplates();
    QCOMPARE(db.zTemplates.state(), TQuery::State::Browse);

    // Unlike an import, a copy is stored at once. The copy takes the "Копия " prefix, the same
    // content and the same result.
    db.CopyTemplate(); // stored at once
    QCOMPARE(db.zTemplates.state(), TQuery::State::Browse);
    QCOMPARE(db.zTemplates.recordCount(), 2);
    QCOMPARE(db.zTemplates.asString("template_name"), QStringLiteral("Копия Ответ положительный"));
    QCOMPARE(db.zTemplates.value("rtf_data").toByteArray(), QByteArray("{\\rtf1 letter}"));
    QCOMPARE(db.zTemplates.asInteger("result_id"), 1);

    db.zATpls.open();
    QVERIFY(db.ImportQuestionnaire(file));
    db.PostQuestionnaires();
    // A questionnaire copy, by contrast, stays pending until PostQuestionnaires. Its topic is
    // stored as 0 and not as NULL.
    db.CopyQuestionnaire(); // left pending
    QCOMPARE(db.zATpls.state(), TQuery::State::Insert);
    QCOMPARE(db.zATpls.asString("name"), QStringLiteral("Копия Ответ положительный"));
    db.PostQuestionnaires();
    QCOMPARE(db.zATpls.asInteger("topic_id"), 0);
    QVERIFY(!db.zATpls.isNull("topic_id"));
    // A successful import and copy show no dialog at all.
    QVERIFY(dialogs.shown.isEmpty());
}

void TstAnswers::unreadableImportAddsNothing()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    WriteAll(app.file("letter.rtf"), "PK\x03\x04 not rtf");
    TDB db;
    db.SetTemplateListForEditor(true);
    // A folder whose name ends in .rtf, so that choosing a folder is tried as a third failure.
    QDir(app.path()).mkdir("Папка.rtf");
    QVERIFY(!db.ImportTemplate(app.file("нет такого.rtf")));
    QVERIFY(!db.ImportTemplate(app.file("letter.rtf")));
    QVERIFY(!db.ImportTemplate(app.file("Папка.rtf")));
    // Each of the three failures shows one message, and none of them leaves a row behind or a
    // pending insert.
    QCOMPARE(dialogs.shown.size(), 3);
    // Each message names the template it would have made, says why in Russian and keeps
    // the system's words apart, after the Russian text.
    QVERIFY(dialogs.shown.at(0).text.startsWith(QStringLiteral("Не удалось загрузить шаблон «нет такого»")));
    QVERIFY(dialogs.shown.at(0).text.contains(QStringLiteral("такого файла нет")));
    QVERIFY(dialogs.shown.at(1).text.startsWith(QStringLiteral("Не удалось загрузить шаблон «letter»")));
    QVERIFY(dialogs.shown.at(1).text.contains(QStringLiteral("не является документом RTF")));
    // The path in the message uses the platform's native separators.
    QCOMPARE(dialogs.shown.at(2).text, QStringLiteral("Не удалось загрузить шаблон «Папка» из файла «%1»: выбрана "
                                                      "папка, а не файл.")
                                           .arg(QDir::toNativeSeparators(app.file("Папка.rtf"))));
    QCOMPARE(db.zTemplates.state(), TQuery::State::Browse);
    QCOMPARE(db.zTemplates.recordCount(), 0);
    db.PostTemplates(); // nothing pending, nothing fails
}

void TstAnswers::cacheFollowsTheDatabase()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    InsertTemplate(app, 5, "Ответ", 0, 0, "{\\rtf1 v1}");
    TDB db;
    db.SetTemplateListForEditor(true);
    const QString cache = db.TemplateCacheFile();
    // The cache file is named by the template id inside tpl_cache under the program folder, and
    // opening the editor list writes it.
    QCOMPARE(cache, app.file("tpl_cache/5.rtf"));
    QCOMPARE(ReadAll(cache), QByteArray("{\\rtf1 v1}"));

    // Another workstation changed the template: the stale cache is rewritten.
    app.exec({QString("UPDATE templates SET rtf_data = %1 WHERE id = 5")
                  .arg(TAppFolder::server() ? "convert_to('{\\rtf1 v2}', 'UTF8')" : "CAST('{\\rtf1 v2}' AS blob)")});
    QCOMPARE(db.TemplateCacheFileById(5), cache);
    QCOMPARE(ReadAll(cache), QByteArray("{\\rtf1 v2}"));

    // The file being edited is never overwritten: watched, or held by the word processor.
    WriteAll(cache, "{\\rtf1 edited}");
    // While the file is watched, asking for the cache path returns it without rewriting it.
    db.WatchedCacheFile = cache;
    QCOMPARE(db.TemplateCacheFileById(5), cache);
    QCOMPARE(ReadAll(cache), QByteArray("{\\rtf1 edited}"));
    db.WatchedCacheFile.clear();
    WriteAll(app.file("tpl_cache/.~lock.5.rtf#"), "x");
    db.TemplateCacheFileById(5);
    QCOMPARE(ReadAll(cache), QByteArray("{\\rtf1 edited}"));
    QFile::remove(app.file("tpl_cache/.~lock.5.rtf#"));
    db.TemplateCacheFileById(5);
    QCOMPARE(ReadAll(cache), QByteArray("{\\rtf1 v2}"));

    // A template that is gone has no cache file.
    QVERIFY(db.TemplateCacheFileById(99).isEmpty());
}

void TstAnswers::loadAndDelete()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    InsertTemplate(app, 1, "Первый", 0, 0, "{\\rtf1 one}");
    InsertTemplate(app, 2, "Второй", 0, 0, "{\\rtf1 two}");
    WriteAll(app.file("new.rtf"), "{\\rtf1 new}");
    WriteAll(app.file("bad.rtf"), "garbage");
    TDB db;
    db.SetTemplateListForEditor(true);
    QVERIFY(db.zTemplates.locateId(1));
    const QString cache1 = db.TemplateCacheFile();
    // The user moved to another template meanwhile: the load goes to the remembered one.
    QVERIFY(db.zTemplates.locateId(2));
    // The load names template 1 while row 2 is current. The test expects the query to move to row
    // 1 and hold the new content pending until PostTemplates.
    QVERIFY(db.LoadTemplateContent(app.file("new.rtf"), 1));
    QCOMPARE(db.zTemplates.asInteger("id"), 1);
    QCOMPARE(db.zTemplates.value("rtf_data").toByteArray(), QByteArray("{\\rtf1 new}"));
    db.PostTemplates();
    QVERIFY(db.zTemplates.locateId(2));
    QCOMPARE(db.zTemplates.value("rtf_data").toByteArray(), QByteArray("{\\rtf1 two}"));
    // A broken file or a template that is gone loads nothing.
    QVERIFY(!db.LoadTemplateContent(app.file("bad.rtf"), 2));
    QVERIFY(!db.LoadTemplateContent(app.file("new.rtf"), 77));
    QCOMPARE(db.zTemplates.value("rtf_data").toByteArray(), QByteArray("{\\rtf1 two}"));
    QCOMPARE(db.zTemplates.state(), TQuery::State::Browse);

    // Deleting an answer template removes its cache file.
    db.DeleteTemplate(1);
    QVERIFY(!QFile::exists(cache1));
    QCOMPARE(db.zTemplates.recordCount(), 1);

    // Deleting a questionnaire template leaves its cache file.
    InsertQuestionnaire(app, 3, 0, "{\\rtf1 q}");
    db.zATpls.open();
    const QString qcache = db.QuestionnaireCacheFile();
    QCOMPARE(qcache, app.file("tpl_cache/a_3.rtf"));
    // The questionnaire's cache file, named "a_<id>.rtf", outlives its row.
    db.DeleteQuestionnaire();
    QCOMPARE(db.zATpls.recordCount(), 0);
    QVERIFY(QFile::exists(qcache));
}

void TstAnswers::fileReleased()
{
    TAppFolder app;
    const QString path = app.file("tpl_cache/7.rtf");
    QDir().mkpath(app.file("tpl_cache"));
    // The codes as the test expects them: 1 when the file does not exist, 0 when it exists with no
    // lock file beside it, 2 when a lock file is present.
    QCOMPARE(TDB::FileReleased(path), 1);
    WriteAll(path, "{\\rtf1 x}");
    QCOMPARE(TDB::FileReleased(path), 0);
    WriteAll(app.file("tpl_cache/.~lock.7.rtf#"), "user");
    QCOMPARE(TDB::FileReleased(path), 2);
}

void TstAnswers::answerLetter()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    const QStringList names = TDB::AnswerVariableNames();
    // The template names every answer variable, so the test can read back each filled value by
    // name.
    InsertTemplate(app, 1, "Ответ", 0, 0, TemplateOf(names));
    app.exec({YearTablesSql(2026).at(0), YearTablesSql(2026).at(1),
              InsertInquiry(1, 12, 1, 1, "Петрова (Иванова) Мария Сергеевна", QString(), "Петрова (Иванова) Мария Сергеевна"),
              "INSERT INTO documents2026 (fund_num, opis, unit, lists, inquiry_id) VALUES ('5', '1', '12', '1-30', 1)",
              "INSERT INTO documents2026 (fund_num, opis, unit, lists, inquiry_id) VALUES ('5', '1', '14', '2-8', 1)",
              "INSERT INTO documents2026 (fund_num, opis, unit, lists, inquiry_id) VALUES ('7', '2', '3', '10', 1)",
              "UPDATE v_user SET position = 'архивист', phone = '22-33-44' WHERE id = 1",
              "UPDATE settings SET value = 'Государственный архив' WHERE name = 'establishment'"});
    TDB db;
    QVERIFY(db.zInquiry.locateId(1));
    const QString path = db.MakeAnswer();
    // On failure, the text of the last dialog shown becomes the test's message.
    QVERIFY2(!path.isEmpty(), dialogs.shown.isEmpty() ? "" : qPrintable(dialogs.last()->text));
    QCOMPARE(path, db.AnswerFilePath(false));
    const QHash<QString, QString> v = ValuesIn(path, names);
    // Count 1 gives "С12" with no suffix; reg_id is 12.
    QCOMPARE(v["Рег_номер"], QStringLiteral("С12"));
    QCOMPARE(v["Дата_ответа"], QStringLiteral("01.03.2026"));
    QCOMPARE(v["Заявитель"], QStringLiteral("Петрова (Иванова) Мария Сергеевна"));
    QCOMPARE(v["Адресат"], Nb("Петровой~М.~С. (Иванова) "));
    // For a citizen (status 1), the outgoing number reads "обращение" and its date is the
    // registration date 10.02.2026, not out_num and out_date.
    QCOMPARE(v["Исх_номер"], QStringLiteral("обращение"));
    QCOMPARE(v["Исх_дата"], QStringLiteral("10.02.2026"));
    QCOMPARE(v["ФИО"], QStringLiteral("Петрова (Иванова) Мария Сергеевна"));
    QCOMPARE(v["ФИО_Д"], QStringLiteral("Петровой (Иванова) Марии Сергеевне"));
    QCOMPARE(v["Содержание"], QStringLiteral("Справка о стаже"));
    QCOMPARE(v["Год_рождения"], QStringLiteral("1950"));
    // The fund number is that of the first document, while the fund's name stays blank.
    QCOMPARE(v["Номер_фонда"], QStringLiteral("5"));
    QCOMPARE(v["Название_фонда"], QString());
    QCOMPARE(v["Основание"], QStringLiteral("Ф.5. Оп.1. Д.12. Л.1-30, Д.14. Л.2-8; Ф.7. Оп.2. Д.3. Л.10"));
    QCOMPARE(v["Исполнитель"], QStringLiteral("Администратор"));
    QCOMPARE(v["Должность"], QStringLiteral("архивист"));
    QCOMPARE(v["Телефон"], QStringLiteral("22-33-44"));
    QCOMPARE(v["Имя_файла"], QDir::toNativeSeparators(path));
    QCOMPARE(v["Адрес"], QStringLiteral("г. Тверь, ул. Советская, д. 1"));
}

void TstAnswers::answerWithoutDocumentsAndAsCopy()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    const QStringList names = TDB::AnswerVariableNames();
    InsertTemplate(app, 1, "Ответ", 0, 0, TemplateOf(names));
    app.exec({YearTablesSql(2026).at(0), YearTablesSql(2026).at(1),
              InsertInquiry(2, 12, 2, 2, "ООО «Заря»", QString(), "Иванов Иван Иванович")});
    TDB db;
    QVERIFY(db.zInquiry.locateId(2));
    const QString path = db.MakeAnswer(1);
    // Asking for copy 1 of an inquiry with count 2 writes "12_2.rtf" and numbers the letter
    // "С12/2".
    QVERIFY(path.endsWith("/12_2.rtf"));
    const QHash<QString, QString> v = ValuesIn(path, names);
    QCOMPARE(v["Рег_номер"], QStringLiteral("С12/2"));
    // An organisation (status 2) with no contact is addressed by its name alone. Its outgoing
    // number and date come from out_num and out_date, and the declarant variable is blank.
    QCOMPARE(v["Адресат"], QStringLiteral("ООО «Заря»"));
    QCOMPARE(v["Заявитель"], QString());
    QCOMPARE(v["Исх_номер"], QStringLiteral("15-04/77"));
    QCOMPARE(v["Исх_дата"], QStringLiteral("05.02.2026"));
    // With no documents rows, both the basis and the fund number are empty.
    QCOMPARE(v["Основание"], QString());
    QCOMPARE(v["Номер_фонда"], QString()); // not defined, so blank
}

void TstAnswers::answerFailuresKeepOldFile()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    // The template content leaves an RTF group unclosed, so filling it fails.
    InsertTemplate(app, 1, "Сломанный", 0, 0, "{\\rtf1 {\\b unclosed}");
    app.exec({YearTablesSql(2026).at(0), YearTablesSql(2026).at(1),
              InsertInquiry(1, 12, 1, 1, "Иванов Иван Иванович", QString(), "Иванов Иван Иванович")});
    TDB db;
    QVERIFY(db.zInquiry.locateId(1));
    const QString answer = db.AnswerFilePath(false);
    WriteAll(answer, "{\\rtf1 old answer}");
    // A failed fill returns an empty path and keeps the answer file written before.
    QVERIFY(db.MakeAnswer().isEmpty());
    // The template is named as the user knows it; its cache file only in the details.
    QVERIFY2(dialogs.last()->text.startsWith(QStringLiteral("Не удалось заполнить шаблон «Сломанный»: он повреждён")),
             qPrintable(dialogs.last()->text));
    // Before "Подробности:" the message names only the template. The cache file's name appears
    // only after it.
    QVERIFY(dialogs.last()->text.section(QStringLiteral("Подробности:"), 0, 0).indexOf(QStringLiteral("1.rtf")) < 0);
    QVERIFY(dialogs.last()->text.section(QStringLiteral("Подробности:"), 1).contains(QStringLiteral("1.rtf")));
    QCOMPARE(ReadAll(answer), QByteArray("{\\rtf1 old answer}"));
    // The template was deleted meanwhile: a message, nothing written.
    QVERIFY(db.MakeAnswer(42).isEmpty());
    QVERIFY(dialogs.last()->text.contains(QStringLiteral("Шаблон ответа не найден")));
    QCOMPARE(ReadAll(answer), QByteArray("{\\rtf1 old answer}"));
}

void TstAnswers::questionnaire()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    const QStringList names = TDB::QuestionnaireVariableNames();
    app.exec({YearTablesSql(2026).at(0), YearTablesSql(2026).at(1),
              InsertInquiry(1, 12, 1, 2, "ООО «Заря»", "Сидорова Анна", "Иванов Иван Иванович"),
              "UPDATE inquiries2026 SET topic_id = 0 WHERE id = 1"});
    TDB db;
    QVERIFY(db.zInquiry.locateId(1));
    // No template for the topic (none chosen yet: topic 0).
    QVERIFY(db.MakeQuestionnaire({}).isEmpty());
    QCOMPARE(dialogs.last()->caption, QStringLiteral("Анкета"));
    QCOMPARE(dialogs.last()->text, QStringLiteral("Нет шаблона анкеты для темы запроса."));

    InsertQuestionnaire(app, 1, 0, TemplateOf(names));
    Session().TempDir = app.file("tmp");
    QDir().mkpath(Session().TempDir);
    // Values passed in are used as given. "Тема" fills both the Тема and Тема_запроса variables,
    // and "Рег_номер" still comes out as "С12".
    const QString path = db.MakeQuestionnaire({{QStringLiteral("Тема"), QStringLiteral("Генеалогический")},
                                              {QStringLiteral("Рег_номер"), QStringLiteral("12")}});
    QVERIFY(!path.isEmpty());
    QVERIFY(path.startsWith(Session().TempDir));
    QVERIFY(path.endsWith("/temp.rtf"));
    // The mask 0x0077 covers the group and other permission bits of QFile::Permissions. The folder
    // holding temp.rtf must grant none of them.
    QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() & 0x0077, QFile::Permissions());
    const QHash<QString, QString> v = ValuesIn(path, names);
    QCOMPARE(v["Заявитель"], QStringLiteral("ООО «Заря» (Сидорова Анна)"));
    QCOMPARE(v["Тема"], QStringLiteral("Генеалогический"));
    QCOMPARE(v["Тема_запроса"], QStringLiteral("Генеалогический"));
    QCOMPARE(v["Рег_номер"], QStringLiteral("С12"));
    // ФИО_Р is the subject in the genitive, and Дата_рег is the registration date as a letter
    // date.
    QCOMPARE(v["ФИО_Р"], QStringLiteral("Иванова Ивана Ивановича"));
    QCOMPARE(v["Дата_рег"], QStringLiteral("10.02.2026"));

    // A TempDir that is gone: the system's temporary folder, as reports use.
    Session().TempDir = app.file("gone");
    const QString fallback = db.MakeQuestionnaire({});
    QVERIFY2(fallback.startsWith(QDir::tempPath() + QLatin1Char('/')), qPrintable(fallback));
    QVERIFY(!QFileInfo::exists(Session().TempDir));
    QFile::remove(fallback);

    // With questionnaires kept, it goes beside the answer.
    Session().AnketaEnabled = true;
    // With AnketaEnabled set, the questionnaire path equals AnswerFilePath(true) instead of a
    // temporary file.
    QCOMPARE(db.MakeQuestionnaire({}), db.AnswerFilePath(true));
}

void TstAnswers::importAnswerFile()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    app.exec({YearTablesSql(2026).at(0), YearTablesSql(2026).at(1),
              InsertInquiry(1, 12, 1, 1, "Иванов Иван Иванович", QString(), "Иванов Иван Иванович")});
    WriteAll(app.file("prepared.docx"), "PK prepared");
    TDB db;
    QVERIFY(db.zInquiry.locateId(1));
    const QString answer = db.AnswerFilePath(false);
    WriteAll(answer, "old");
    // A copy that fails keeps the old answer and says so.
    QVERIFY(!db.ImportAnswerFile(app.file("missing.docx")));
    QCOMPARE(ReadAll(answer), QByteArray("old"));
    QVERIFY(dialogs.last()->text.contains("missing.docx"));
    QVERIFY(shell.calls.isEmpty());

    QVERIFY(db.ImportAnswerFile(app.file("prepared.docx")));
    QCOMPARE(ReadAll(answer), QByteArray("PK prepared"));
    // After the copy the inquiry's template_id is stored as 0, not NULL, and the row is back in
    // browse state.
    QCOMPARE(db.zInquiry.asInteger("template_id"), 0);
    QVERIFY(!db.zInquiry.isNull("template_id"));
    QCOMPARE(db.zInquiry.state(), TQuery::State::Browse);
    // The copied answer is then opened through the shell, with its path as the only argument.
    QCOMPARE(shell.last()->arguments, QStringList{answer});

    // Choosing the answer file itself leaves it intact.
    QVERIFY(db.ImportAnswerFile(answer));
    QCOMPARE(ReadAll(answer), QByteArray("PK prepared"));
}

QTEST_GUILESS_MAIN(TstAnswers)
#include "tst_answers.moc"
