// Answer and questionnaire templates: the two template lists, their cache files in
// tpl_cache, import, copy, content loads and deletion.

#include "tdb.h"

#include "dialogs.h"
#include "fileerror.h"
#include "rtffiller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include "statement.h"

namespace {

// Column holding the RTF bytes, in both template tables.
const QString kRtfData = QStringLiteral("rtf_data");
// A 0 in topic_id or result_id means "any", so the card list shows templates for the given topic
// and result plus the general ones. The :topic and :result values are bound in OpenCardTemplates.
const QString kCardFilter = QStringLiteral("WHERE topic_id IN (0, :topic) AND result_id IN (0, :result)");

// The bytes of the file of the template `name`; false (with the message shown) when it
// cannot be read or is not an RTF file. The message names the template and says why in
// Russian; the system's own words come only as the detail.
bool ReadTemplateFile(const QString &path, const QString &name, QByteArray &data)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo fi(path);
    QFile f(path);
    // The reason is picked in this order: folder, missing file, no read right, any other failure.
    // The system's error text is passed as the detail except for a folder.
    if (fi.isDir() || !f.open(QIODevice::ReadOnly)) {
        const QString reason = fi.isDir()        ? QStringLiteral("выбрана папка, а не файл")
                               : !fi.exists()    ? QStringLiteral("такого файла нет")
                               : !fi.isReadable() ? QStringLiteral("нет прав на чтение файла")
                                                  : QStringLiteral("файл не удалось открыть");
        ShowFileError(QStringLiteral("Шаблон"),
                      QStringLiteral("Не удалось загрузить шаблон «%1» из файла «%2»: %3.").arg(name, shown, reason),
                      fi.isDir() ? QString() : f.errorString());
        return false;
    }
    data = f.readAll();
    // Only the "{\rtf" prefix is checked; the rest of the content is not checked.
    if (!data.startsWith("{\\rtf")) {
        ShowError(QStringLiteral("Шаблон"), QStringLiteral("Не удалось загрузить шаблон «%1»: файл «%2» не является "
                                                           "документом RTF. Сохраните шаблон в формате RTF.")
                                                .arg(name, shown));
        return false;
    }
    return true;
}

// Returns an empty array when the file cannot be opened.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Does nothing on a closed query or one that is only browsing.
void PostIfEditing(TQuery &q)
{
    if (q.isActive() && q.isEditing())
        q.post();
}

} // namespace

// Creates tpl_cache under the application folder on each call if it is missing; the result of
// mkpath is not checked.
QString TDB::TemplateCacheFolder() const
{
    const QDir app(Session().AppDir);
    app.mkpath(QStringLiteral("tpl_cache"));
    return app.filePath(QStringLiteral("tpl_cache"));
}

// Returns true also when the write is skipped. It returns false only after a failed write, whose
// message has already been shown.
bool TDB::WriteTemplateCache(const QString &path, const QByteArray &data)
{
    // The cache follows the database: a file whose bytes differ is rewritten, unless it is
    // the one being edited (watched, or held open by the word processor).
    const QFileInfo fi(path);
    if (fi.exists()) {
        if (path == WatchedCacheFile || TRtfFiller::IsHeldByOffice(path))
            return true;
        // Sizes are compared first, so the file is read only when they match.
        if (fi.size() == data.size() && FileBytes(path) == data)
            return true;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old copy whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        ShowFileError(QStringLiteral("Шаблон"),
                      QStringLiteral("Не удалось записать копию шаблона в файл «%1».").arg(QDir::toNativeSeparators(path)),
                      f.errorString());
        return false;
    }
    return true;
}

// Posts any pending edit, then writes the current record's bytes to <id>.rtf. It returns an empty
// string for an empty list, and returns the path even when the write failed.
QString TDB::TemplateCacheFile()
{
    if (zTemplates.isActive())
        PostIfEditing(zTemplates);
    else
        zTemplates.open();
    if (zTemplates.isEmpty())
        return {};
    const QString path = QDir(TemplateCacheFolder())
                             .filePath(zTemplates.asString(QStringLiteral("id")) + QStringLiteral(".rtf"));
    WriteTemplateCache(path, zTemplates.value(kRtfData).toByteArray());
    return path;
}

// The "a_" prefix keeps questionnaire files apart from answer templates with the same id in the
// shared folder.
QString TDB::QuestionnaireCacheFile()
{
    if (zATpls.isActive())
        PostIfEditing(zATpls);
    else
        zATpls.open();
    if (zATpls.isEmpty())
        return {};
    const QString path = QDir(TemplateCacheFolder())
                             .filePath(QStringLiteral("a_") + zATpls.asString(QStringLiteral("id")) + QStringLiteral(".rtf"));
    WriteTemplateCache(path, zATpls.value(kRtfData).toByteArray());
    return path;
}

// Reads the bytes straight from the table rather than from the open list. It returns an empty
// string when no row has that id or the write fails.
QString TDB::TemplateCacheFileById(qint64 id, bool questionnaire)
{
    TStatement q(zServer, questionnaire ? QStringLiteral("SELECT rtf_data FROM a_templates WHERE id = ?")
                                        : QStringLiteral("SELECT rtf_data FROM templates WHERE id = ?"));
    q.bind(id);
    if (!q.next())
        return {};
    const QString path = QDir(TemplateCacheFolder())
                             .filePath((questionnaire ? QStringLiteral("a_") : QString()) + QString::number(id) +
                                       QStringLiteral(".rtf"));
    if (!WriteTemplateCache(path, q.value(0).toByteArray()))
        return {};
    return path;
}

// The new record is appended and left unposted. Its name is the file's complete base name, so
// "a.b.rtf" gives "a.b".
bool TDB::ImportTemplate(const QString &path)
{
    QByteArray data;
    if (!ReadTemplateFile(path, QFileInfo(path).completeBaseName(), data))
        return false;
    if (!zTemplates.isActive())
        zTemplates.open();
    zTemplates.append();
    zTemplates.setValue(kRtfData, data);
    zTemplates.setValue(QStringLiteral("template_name"), QFileInfo(path).completeBaseName());
    // Result 1 always exists; topic 1 may not. The user sets both next.
    zTemplates.setValue(QStringLiteral("topic_id"), 0);
    zTemplates.setValue(QStringLiteral("result_id"), 1);
    return true;
}

bool TDB::ImportQuestionnaire(const QString &path)
{
    QByteArray data;
    if (!ReadTemplateFile(path, QFileInfo(path).completeBaseName(), data))
        return false;
    if (!zATpls.isActive())
        zATpls.open();
    zATpls.append();
    zATpls.setValue(kRtfData, data);
    zATpls.setValue(QStringLiteral("name"), QFileInfo(path).completeBaseName());
    zATpls.setValue(QStringLiteral("topic_id"), 0);
    return true;
}

// Posts the current edit first so the copied values are the stored ones. The copy is then posted
// at once and becomes the current record.
void TDB::CopyTemplate()
{
    if (!zTemplates.isActive() || zTemplates.isEmpty())
        return;
    PostIfEditing(zTemplates);
    const QString name = zTemplates.asString(QStringLiteral("template_name"));
    const QVariant topic = zTemplates.value(QStringLiteral("topic_id"));
    const QVariant result = zTemplates.value(QStringLiteral("result_id"));
    const QByteArray data = zTemplates.value(kRtfData).toByteArray();
    zTemplates.append();
    zTemplates.setValue(QStringLiteral("template_name"), CopyPrefix() + name);
    zTemplates.setValue(QStringLiteral("topic_id"), topic);
    zTemplates.setValue(QStringLiteral("result_id"), result);
    zTemplates.setValue(kRtfData, data);
    zTemplates.post();
}

// Unlike CopyTemplate, the new record is left unposted.
void TDB::CopyQuestionnaire()
{
    if (!zATpls.isActive() || zATpls.isEmpty())
        return;
    PostIfEditing(zATpls);
    const QString name = zATpls.asString(QStringLiteral("name"));
    const QByteArray data = zATpls.value(kRtfData).toByteArray();
    zATpls.append();
    zATpls.setValue(QStringLiteral("name"), CopyPrefix() + name);
    zATpls.setValue(kRtfData, data); // topic_id left empty: the table's 0 ("any") when stored
}

namespace {

// Replaces the content of the template with that id by the file's bytes (not stored yet).
bool LoadContent(TQuery &list, const QString &path, qint64 id, const QString &nameColumn)
{
    // Returns false when the list is closed, the id is not positive, the record is not found, or
    // the file is rejected.
    if (!list.isActive() || id <= 0)
        return false;
    // The current record is checked first so that no locate is needed when it already has the id.
    if (list.asInteger(QStringLiteral("id")) != id && !list.locateId(id))
        return false; // the template is gone
    QByteArray data;
    if (!ReadTemplateFile(path, list.asString(nameColumn), data))
        return false;
    // Calls edit only when not already editing, so unsaved changes to other fields are kept.
    if (!list.isEditing())
        list.edit();
    list.setValue(kRtfData, data);
    return true;
}

} // namespace

bool TDB::LoadTemplateContent(const QString &path, qint64 id)
{
    return LoadContent(zTemplates, path, id, QStringLiteral("template_name"));
}

bool TDB::LoadQuestionnaireContent(const QString &path, qint64 id)
{
    return LoadContent(zATpls, path, id, QStringLiteral("name"));
}

void TDB::DeleteTemplate(qint64 id)
{
    if (!zTemplates.isActive() || zTemplates.isEmpty())
        return;
    // An id of 0 means the current record; any other id must be found, or nothing is deleted.
    if (id != 0 && zTemplates.asInteger(QStringLiteral("id")) != id && !zTemplates.locateId(id))
        return;
    if (zTemplates.state() == TQuery::State::Insert) {
        zTemplates.cancel(); // never stored: nothing to delete
        return;
    }
    // The cache file is removed before the record goes, while the current record still gives its
    // id.
    const QString cache =
        QDir(TemplateCacheFolder()).filePath(zTemplates.asString(QStringLiteral("id")) + QStringLiteral(".rtf"));
    if (QFileInfo::exists(cache))
        QFile::remove(cache);
    zTemplates.deleteRecord();
}

void TDB::DeleteQuestionnaire(qint64 id)
{
    if (!zATpls.isActive() || zATpls.isEmpty())
        return;
    if (id != 0 && zATpls.asInteger(QStringLiteral("id")) != id && !zATpls.locateId(id))
        return;
    if (zATpls.state() == TQuery::State::Insert) {
        zATpls.cancel();
        return;
    }
    zATpls.deleteRecord(); // its cache file is left in place
}

void TDB::PostTemplates() { PostIfEditing(zTemplates); }

void TDB::PostQuestionnaires() { PostIfEditing(zATpls); }

// Returns 1 when the file does not exist, 2 when it is held open by the word processor, and 0
// otherwise.
int TDB::FileReleased(const QString &path)
{
    if (!QFileInfo::exists(path))
        return 1;
    if (TRtfFiller::IsHeldByOffice(path))
        return 2;
    return 0;
}

// For the editor, the filter line becomes a single space (no filter) and the list is reopened.
// Otherwise the card filter is set and the list stays closed until OpenCardTemplates binds its
// values.
void TDB::SetTemplateListForEditor(bool editor)
{
    zTemplates.close();
    zTemplates.setSqlLine(1, editor ? QStringLiteral(" ") : kCardFilter);
    if (editor)
        zTemplates.open();
}

// The list is closed before its filter and values are changed, then reopened with them.
void TDB::OpenCardTemplates(int topicId, int resultId)
{
    zTemplates.close();
    zTemplates.setSqlLine(1, kCardFilter);
    zTemplates.setParam(QStringLiteral("topic"), topicId);
    zTemplates.setParam(QStringLiteral("result"), resultId);
    zTemplates.open();
}

// Prepended to the names of copies, as in "Копия " + name.
QString TDB::CopyPrefix()
{
    return QStringLiteral("Копия ");
}
