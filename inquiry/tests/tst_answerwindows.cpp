// The template editor and the card's answer commands, with the dialogs and the shell
// scripted: what is opened, asked, stored and kept.

#include "cardanswers.h"
#include "fixture.h"
#include "recordingshell.h"
#include "scripteddialogs.h"
#include "shell.h"
#include "tdb.h"
#include "templatesform.h"
#include "yeartables.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

namespace {

// Yields an empty array when the file cannot be opened, so a missing answer file compares as empty
// content instead of stopping the test.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so each call replaces the whole file; the tests use it to stand in for
// Writer saving a file, for its lock file and for a ready-made answer.
void WriteAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Opens its own connection to inquiry.sdb, so rows exist before TDB is built; a questionnaire goes
// into a_templates (column name), an answer template into templates (column template_name,
// result_id 0), both with topic 0.
void InsertTemplate(TAppFolder &app, int id, const QString &name, const QByteArray &rtf, bool questionnaire = false)
{
    TConnection c;
    c.database = app.file(QStringLiteral("inquiry.sdb"));
    QVERIFY(c.open());
    QSqlQuery q(c.db());
    q.prepare(questionnaire ? QStringLiteral("INSERT INTO a_templates (id, name, topic_id, rtf_data) VALUES (?, ?, 0, ?)")
                            : QStringLiteral("INSERT INTO templates (id, template_name, topic_id, result_id, rtf_data) "
                                             "VALUES (?, ?, 0, 0, ?)"));
    q.addBindValue(id);
    q.addBindValue(name);
    q.addBindValue(rtf);
    QVERIFY(q.exec());
}

// Returns the first column of the first row, or -1 when the connection or query fails or no row
// comes back, so -1 is never mistaken for a real zero; it also reads a plain value, as template_id
// later.
qint64 Count(TAppFolder &app, const QString &sql)
{
    TConnection c;
    c.database = app.file(QStringLiteral("inquiry.sdb"));
    if (!c.open())
        return -1;
    QSqlQuery q(c.db());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// One 2026 inquiry, id 1, with template_id 1 and user_id 1; it needs both year tables created
// first, and user 1 is the executor in the read-only test.
const QString kInquiry = QStringLiteral(
    "INSERT INTO inquiries2026 (id, inquiry_type, reg_id, reg_date, subject, topic_id, declarant, status_id, "
    "due_date, result_id, result_date, user_id, template_id) VALUES (1, 1, 7, '2026-02-10', 'Иванов Иван Иванович', "
    "1, 'Иванов Иван Иванович', 1, '2026-03-10', 1, '2026-03-01', 1, 1)");

} // namespace

// Each slot builds its own app folder, scripted dialogs and recording shell, so no state carries
// from one case to the next.
class TstAnswerWindows : public QObject {
    Q_OBJECT
private slots:
    void editorLoadsAfterWriterLetsGo();
    void editorCopiesImportsAndDeletes();
    void createAnswer();
    void chooseAnswerFile();
    void openAnswerReadOnlyRule();
    void questionnaireCommands();
};

void TstAnswerWindows::editorLoadsAfterWriterLetsGo()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    InsertTemplate(app, 1, "Ответ положительный", "{\\rtf1 v1}");
    TDB db;
    {
        TTemplatesForm form(db);
        QCOMPARE(form.windowTitle(), QStringLiteral("Редактор шаблонов"));
        QCOMPARE(form.size(), QSize(511, 416));
        QCOMPARE(form.cbTopic->itemText(0), QStringLiteral("Любая тема"));
        QCOMPARE(form.cbTopic->itemData(0).toInt(), 0);
        QCOMPARE(form.cbResult->itemText(0), QStringLiteral("Любой результат"));
        QCOMPARE(form.cbResult->itemData(0).toInt(), 0);
        QVERIFY(db.zTemplates.isActive());
        QCOMPARE(db.zTemplates.recordCount(), 1);
        QCOMPARE(form.edName->text(), QStringLiteral("Ответ положительный"));

        // Editing writes the template to tpl_cache/<id>.rtf, opens it with the writer verb and
        // watches that path.
        form.btnEditClick();
        const QString cache = app.file("tpl_cache/1.rtf");
        QCOMPARE(shell.last()->verb, QStringLiteral("writer"));
        QCOMPARE(shell.last()->arguments, QStringList{cache});
        QCOMPARE(form.watchedPath(), cache);

        // Writer saved but still has the file: nothing is loaded yet.
        WriteAll(cache, "{\\rtf1 v2}");
        // A file named .~lock.1.rtf# beside the cache marks it as still held, so activation must
        // leave rtf_data at v1.
        WriteAll(app.file("tpl_cache/.~lock.1.rtf#"), "user");
        form.applicationActivated();
        QCOMPARE(db.zTemplates.value("rtf_data").toByteArray(), QByteArray("{\\rtf1 v1}"));
        // Writer closed it: the next activation loads it, once.
        QFile::remove(app.file("tpl_cache/.~lock.1.rtf#"));
        // With the lock gone the saved file is read into the current record and the watch is
        // cleared, so later activations load nothing more.
        form.applicationActivated();
        QCOMPARE(db.zTemplates.value("rtf_data").toByteArray(), QByteArray("{\\rtf1 v2}"));
        QVERIFY(form.watchedPath().isEmpty());
        // The count of stored rows holding v2 is checked only after the save.
        form.btnSaveClick();
        QCOMPARE(Count(app, "SELECT COUNT(*) FROM templates WHERE CAST(rtf_data AS text) = '{\\rtf1 v2}'"), 1);

        // Edits not stored when the editor closes are dropped.
        form.edName->setText("Черновик");
        // The renamed draft is rejected; once the form is destroyed no row carries the name and
        // both datasets are closed, while the template query still holds its :topic parameter.
        form.reject();
    }
    QCOMPARE(Count(app, "SELECT COUNT(*) FROM templates WHERE template_name = 'Черновик'"), 0);
    QVERIFY(!db.zTemplates.isActive());
    QVERIFY(db.zTemplates.sqlLine(1).contains(":topic"));
    QVERIFY(!db.zATpls.isActive());
}

void TstAnswerWindows::editorCopiesImportsAndDeletes()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    InsertTemplate(app, 1, "Ответ", "{\\rtf1 a}");
    // Same id 1 as the answer template, but in a_templates, so the two rows do not clash.
    InsertTemplate(app, 1, "Анкета", "{\\rtf1 q}", true);
    WriteAll(app.file("Анкета заявителя.rtf"), "{\\rtf1 imported}");
    TDB db;
    TTemplatesForm form(db);

    // An answer copy is stored and opened for editing at once.
    form.btnCopyClick();
    QCOMPARE(Count(app, "SELECT COUNT(*) FROM templates WHERE template_name = 'Копия Ответ'"), 1);
    QCOMPARE(shell.calls.size(), 1);
    QCOMPARE(shell.last()->arguments.first(), app.file("tpl_cache/%1.rtf").arg(db.zTemplates.asInteger("id")));

    // The questionnaire page opens its list when shown and stores it when left.
    QVERIFY(!db.zATpls.isActive());
    form.showPage(1);
    QVERIFY(db.zATpls.isActive());
    // The questionnaire copy is only pending: the shell count stays at 1 and it is not opened.
    form.btnCopyAClick(); // pending, not opened
    QCOMPARE(shell.calls.size(), 1);
    dialogs.paths.enqueue(app.file("Анкета заявителя.rtf"));
    // The path comes from the dialogs queue; the name field takes the file's base name without the
    // extension.
    form.btnSelectFileAClick();
    QCOMPARE(form.edAName->text(), QStringLiteral("Анкета заявителя"));
    // Leaving the page stores and closes the list: three rows, the original, its copy with topic
    // 0, and the imported one.
    form.showPage(0);
    QVERIFY(!db.zATpls.isActive());
    QCOMPARE(Count(app, "SELECT COUNT(*) FROM a_templates"), 3);
    QCOMPARE(Count(app, "SELECT COUNT(*) FROM a_templates WHERE name = 'Копия Анкета' AND topic_id = 0"), 1);

    // Delete asks with the name shown; No keeps the template.
    QVERIFY(db.zTemplates.locateId(1));
    // Nothing is queued, and the scripted dialog's answer keeps both records, as the count of 2
    // shows.
    form.btnDeleteClick();
    QCOMPARE(dialogs.last()->caption, QStringLiteral("Удаление шаблона"));
    QCOMPARE(dialogs.last()->text, QStringLiteral("Вы действительно хотите удалить шаблон: Ответ?"));
    QCOMPARE(db.zTemplates.recordCount(), 2);
    dialogs.answers.enqueue(TDialogs::Answer::Yes);
    // Two queued Yes answers remove the two remaining templates, leaving zero.
    form.btnDeleteClick();
    dialogs.answers.enqueue(TDialogs::Answer::Yes);
    form.btnDeleteClick();
    QCOMPARE(db.zTemplates.recordCount(), 0);
    // Nothing left to act on: those buttons are off.
    QVERIFY(!form.btnEdit->isEnabled());
    QVERIFY(!form.btnDelete->isEnabled());
    QVERIFY(!form.btnCopy->isEnabled());
    // Choosing a file needs no current record, so it stays enabled.
    QVERIFY(form.btnSelectFile->isEnabled());
}

void TstAnswerWindows::createAnswer()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    app.exec({YearTablesSql(2026).at(0), YearTablesSql(2026).at(1), kInquiry});
    InsertTemplate(app, 1, "Ответ", "{\\rtf1\\ansi new \\{Rg\\}}");
    // The unbalanced brace makes this template unreadable, to drive the error path.
    InsertTemplate(app, 2, "Сломанный", "{\\rtf1\\ansi {");
    TDB db;
    QVERIFY(db.zInquiry.locateId(1));
    TCardAnswers card(db);

    // Template id 0 means none was chosen: a message and no shell call.
    card.createAnswer(0);
    QCOMPARE(dialogs.last()->caption, QStringLiteral("Не указан шаблон для создания ответа"));
    QCOMPARE(dialogs.last()->text, QStringLiteral("Пожалуйста, выберите шаблон из списка доступных шаблонов."));
    QVERIFY(shell.calls.isEmpty());

    // false picks the answer file; true, used later, picks the kept questionnaire.
    const QString answer = db.AnswerFilePath(false);
    card.createAnswer(1);
    // The letter holds the template bytes as they are, escaped braces included.
    QCOMPARE(ReadAll(answer), QByteArray("{\\rtf1\\ansi new \\{Rg\\}}"));
    QCOMPARE(shell.last()->arguments, QStringList{answer});

    // An existing answer: No opens it as it is; Yes makes a new one.
    WriteAll(answer, "{\\rtf1 old}");
    // With no answer queued the existing letter is opened untouched: the second shell call.
    card.createAnswer(1);
    QCOMPARE(dialogs.last()->caption, QStringLiteral("Ответ уже был создан ранее"));
    QCOMPARE(dialogs.last()->text,
             QStringLiteral("Нажмите «ДА», чтобы создать новый ответ, «НЕТ» — чтобы открыть существующий"));
    QCOMPARE(ReadAll(answer), QByteArray("{\\rtf1 old}"));
    QCOMPARE(shell.calls.size(), 2);
    // Yes with a broken template: the message, the old letter kept, nothing opened.
    dialogs.answers.enqueue(TDialogs::Answer::Yes);
    // The error icon is shown, the old letter survives and the shell count stays at 2.
    card.createAnswer(2);
    QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Error);
    QCOMPARE(ReadAll(answer), QByteArray("{\\rtf1 old}"));
    QCOMPARE(shell.calls.size(), 2);
    dialogs.answers.enqueue(TDialogs::Answer::Yes);
    // Yes with the good template overwrites the letter and opens it: the third call.
    card.createAnswer(1);
    QCOMPARE(ReadAll(answer), QByteArray("{\\rtf1\\ansi new \\{Rg\\}}"));
    QCOMPARE(shell.calls.size(), 3);
}

void TstAnswerWindows::chooseAnswerFile()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    app.exec({YearTablesSql(2026).at(0), YearTablesSql(2026).at(1), kInquiry});
    WriteAll(app.file("готовый.docx"), "PK docx");
    TDB db;
    QVERIFY(db.zInquiry.locateId(1));
    TCardAnswers card(db);
    const QString answer = db.AnswerFilePath(false);
    WriteAll(answer, "{\\rtf1 old}");

    // No: the existing answer is opened.
    card.chooseAnswerFile();
    QCOMPARE(shell.last()->arguments, QStringList{answer});
    // Yes, then the file dialog cancelled: the old answer stays.
    dialogs.answers.enqueue(TDialogs::Answer::Yes);
    // The paths queue is empty, which stands for a cancelled file dialog: file and template_id
    // stay as they were.
    card.chooseAnswerFile();
    QCOMPARE(ReadAll(answer), QByteArray("{\\rtf1 old}"));
    QCOMPARE(db.zInquiry.asInteger("template_id"), 1);
    // Yes and a file: it becomes the answer (always named .rtf), the template id is cleared.
    dialogs.answers.enqueue(TDialogs::Answer::Yes);
    dialogs.paths.enqueue(app.file("готовый.docx"));
    // The chosen file's bytes are copied under the .rtf answer path whatever its own extension,
    // and template_id is cleared both in the dataset and in the table.
    card.chooseAnswerFile();
    QVERIFY(answer.endsWith(".rtf"));
    QCOMPARE(ReadAll(answer), QByteArray("PK docx"));
    QCOMPARE(db.zInquiry.asInteger("template_id"), 0);
    // Here Count reads the template_id value itself, not a row count.
    QCOMPARE(Count(app, "SELECT template_id FROM inquiries2026 WHERE id = 1"), 0);
}

void TstAnswerWindows::openAnswerReadOnlyRule()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    app.exec({YearTablesSql(2026).at(0), YearTablesSql(2026).at(1), kInquiry});
    TDB db;
    QVERIFY(db.zInquiry.locateId(1));
    TCardAnswers card(db);
    // With no answer file there is only the message and no shell call.
    card.openAnswer();
    QCOMPARE(dialogs.last()->caption, QStringLiteral("Ответ"));
    QCOMPARE(dialogs.last()->text, QStringLiteral("Ответ еще не создан"));
    QVERIFY(shell.calls.isEmpty());

    const QString answer = db.AnswerFilePath(false);
    WriteAll(answer, "{\\rtf1 a}");
    // User 2 at level 2 is not the inquiry's user_id 1, so the file is opened marked read-only.
    Session().CurrentUser = TUser{2, QStringLiteral("Петрова"), 2}; // level 2, not the executor
    card.openAnswer();
    QVERIFY(IsReadOnlyFile(answer));
    QCOMPARE(shell.last()->arguments, QStringList{answer});
    // The executor gets the read-only mark removed again even at level 2.
    Session().CurrentUser = TUser{1, QStringLiteral("Администратор"), 2}; // the executor
    card.openAnswer();
    QVERIFY(!IsReadOnlyFile(answer));
    // Level 3 also clears the mark for a user who is not the executor.
    Session().CurrentUser = TUser{2, QStringLiteral("Петрова"), 3}; // level 3
    card.openAnswer();
    QVERIFY(!IsReadOnlyFile(answer));
}

void TstAnswerWindows::questionnaireCommands()
{
    TAppFolder app;
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    app.exec({YearTablesSql(2026).at(0), YearTablesSql(2026).at(1), kInquiry});
    InsertTemplate(app, 1, "Анкета", "{\\rtf1\\ansi \\{Rg\\}}", true);
    TDB db;
    QVERIFY(db.zInquiry.locateId(1));
    TCardAnswers card(db);
    // Temporary files go under the test's own folder, and AnketaEnabled keeps questionnaires at
    // the path from AnswerFilePath(true).
    Session().TempDir = app.file(".");
    Session().AnketaEnabled = true;
    const QString kept = db.AnswerFilePath(true);
    WriteAll(kept, "{\\rtf1 kept}");

    // «Анкета» opens the kept questionnaire even with «распечатать» checked.
    card.questionnaire({}, false, true, false);
    QCOMPARE(shell.last()->verb, QStringLiteral("writer"));
    QCOMPARE(ReadAll(kept), QByteArray("{\\rtf1 kept}"));
    // The menu always makes a new one, printed here.
    card.questionnaire({}, false, true, true);
    QCOMPARE(shell.last()->verb, QStringLiteral("print"));
    QCOMPARE(shell.last()->arguments, QStringList{kept});
    QCOMPARE(ReadAll(kept), QByteArray("{\\rtf1\\ansi \\{Rg\\}}"));
    // Without keeping them, a new one each time, in a private temporary folder.
    Session().AnketaEnabled = false;
    // With keeping off, a fresh temp.rtf is written outside the kept path and opened in the
    // writer.
    card.questionnaire({}, true, false, false);
    QCOMPARE(shell.last()->verb, QStringLiteral("writer"));
    QVERIFY(shell.last()->arguments.first().endsWith("/temp.rtf"));
    QVERIFY(shell.last()->arguments.first() != kept);
}

// QTEST_MAIN supplies main(), which runs the six slots in order.
QTEST_MAIN(TstAnswerWindows)
#include "tst_answerwindows.moc"
