// «Шаблоны» (menu «Настройка»): the answer and questionnaire template editor.

#include "mainform.h"

#include "help.h"
#include "tdb.h"
#include "templatesform.h"

#include <QAction>

void TMainForm::wireTemplates()
{
    wire(actTemplates);
    connect(actTemplates, &QAction::triggered, this, &TMainForm::actTemplatesExecute);
}

void TMainForm::actTemplatesExecute()
{
    if (!m_db)
        return;
    TTemplatesForm form(*m_db, this);
    // «Подробнее» on either page opens that page's help topic.
    connect(&form, &TTemplatesForm::helpRequested, &form, [&form](int context) { Help().showContext(&form, context); });
    form.exec();
}
