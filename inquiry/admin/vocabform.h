#pragma once
// TVocabForm: the reference books «Справочники»: inquiry types, topics, applicant statuses,
// organisations (in the database) and the regional lists with the default address (files
// beside the program). Five tabs; showing a tab opens its data, hiding it stores what is
// pending (a change the database refuses keeps the tab and the dialog as they are).
//
// vocabform.cpp           layout, the four database tabs, the tab lifecycle, the buttons
// vocabform_regional.cpp  the tab «Региональные»: cities.dat, regions.dat, Inquiry.ini

#include <QDialog>
#include <QStringList>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class TDB;
class TQuery;
class TQueryModel;

class TVocabForm : public QDialog {
    Q_OBJECT
public:
    enum Tab { TabTypes, TabTopics, TabStatuses, TabOrganisations, TabRegional };

    explicit TVocabForm(TDB &db, QWidget *parent = nullptr);
    ~TVocabForm() override;

    QTabWidget *pcVocab = nullptr;
    // «Виды запросов»
    QTableView *grTypes = nullptr;
    QLineEdit *edTypeName = nullptr;
    QComboBox *cbBasedOn = nullptr;
    QSpinBox *edDueDefault = nullptr;
    QSpinBox *edDueWarn = nullptr;
    QComboBox *cbTopicDefault = nullptr;
    QComboBox *cbNumeration = nullptr;
    QLineEdit *edPrefix = nullptr;
    QLineEdit *edSuffix = nullptr;
    QLabel *lblExample = nullptr;
    QCheckBox *chbNumEditable = nullptr;
    QToolButton *btnTypeAdd = nullptr;
    QToolButton *btnTypeDelete = nullptr;
    // «Темы запросов»
    QTableView *grTopics = nullptr;
    QLineEdit *edTopicName = nullptr;
    QPlainTextEdit *edTopicContent = nullptr;
    QToolButton *btnTopicAdd = nullptr;
    QToolButton *btnTopicDelete = nullptr;
    // «Статус заявителя»
    QTableView *grStatus = nullptr;
    QLineEdit *edStatusName = nullptr;
    QButtonGroup *rgLegal = nullptr;
    QToolButton *btnStatusAdd = nullptr;
    QToolButton *btnStatusDelete = nullptr;
    // «Организации»
    QComboBox *cbOrgStatus = nullptr;
    QToolButton *btnOrgDelete = nullptr;
    QTableView *grOrgs = nullptr;
    QLineEdit *edOrgAddress = nullptr;
    QLineEdit *edOrgContact = nullptr;
    QLineEdit *edOrgCode = nullptr;
    // «Региональные»
    QPlainTextEdit *edRaions = nullptr;
    QPlainTextEdit *edCities = nullptr;
    QComboBox *cbRegion = nullptr;
    QLineEdit *edIndex = nullptr;
    QComboBox *cbRaion = nullptr;
    QComboBox *cbCity = nullptr;

    QPushButton *btnOk = nullptr;
    QPushButton *btnClose = nullptr;

    TQuery &types() const { return *m_types; }
    TQuery &topics() const { return *m_topics; }
    TQuery &statuses() const { return *m_statuses; }
    TQuery &organisations() const { return *m_orgs; }
    int exampleNumber() const { return m_example; }
    int activeTab() const { return m_activeTab; }

    // Commands, reachable from tests.
    void btnTypeAddClick();
    void btnTypeDeleteClick();
    void btnTopicAddClick();
    void btnTopicDeleteClick();
    void btnStatusAddClick();
    void btnStatusDeleteClick();
    void rgLegalClick(int legal);
    void cbOrgStatusChange(int index);
    void btnOrgDeleteClick();
    // Ctrl+Del in the organisations list: asks first.
    void grOrgsDeleteKey();
    // «Сохранить»: stores every pending change, and the regional tab when it is active.
    bool btnOkClick();
    // Chooses a tab as the user does: false when the tab shown cannot be left.
    bool selectTab(int index);

    // The regional tab.
    void loadRegional();
    bool saveRegional();
    void cbRaionEnter();
    void cbCityEnter();

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTypesTab();
    QWidget *buildTopicsTab();
    QWidget *buildStatusesTab();
    QWidget *buildOrganisationsTab();
    QWidget *buildRegionalTab();
    QTableView *makeGrid(TQuery *query, TQueryModel *&model, const QString &name);
    void tabChanged(int index);
    void showTab(int index);
    bool hideTab(int index);
    bool postPending(TQuery &query);
    void rebuildExample();

    TDB &m_db;
    std::unique_ptr<TQuery> m_types;
    std::unique_ptr<TQuery> m_topics;
    std::unique_ptr<TQuery> m_statuses;
    std::unique_ptr<TQuery> m_orgs;
    TQueryModel *m_typesModel = nullptr;
    TQueryModel *m_topicsModel = nullptr;
    TQueryModel *m_statusModel = nullptr;
    TQueryModel *m_orgsModel = nullptr;
    QStringList m_orgStatusIds; // parallel to cbOrgStatus; "0" for «Все»
    int m_activeTab = -1;
    bool m_switching = false;
    int m_example = 0;

    // What the regional lists held when loaded: a file that could not be read is written
    // only when its list was changed, so a read error never empties it.
    QStringList m_loadedRaions;
    QStringList m_loadedCities;
    bool m_raionsUnreadable = false;
    bool m_citiesUnreadable = false;
};
