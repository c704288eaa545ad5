#include "shell/QtPresenter.h"

#include "shell/FittedMessageBox.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSoundEffect>

namespace {

// Qt's own chooser sets its field labels in one column: a long prompt would
// widen that column and squeeze the look-in list, which shows the path, to a
// fragment. The prompt and its field are given a row of their own across
// the label and field columns instead. (A chooser of the desktop's own has no
// such parts and is left alone.)
void KeepLabelColumnNarrow(QFileDialog& dialog)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!grid || !label || !field)
        return;
    const int index = grid->indexOf(field);
    if (index < 0 || grid->indexOf(label) < 0)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(label);
    grid->removeWidget(field);
    auto* line = new QHBoxLayout;
    line->addWidget(label);
    line->addWidget(field, 1);
    grid->addLayout(line, row, 0, 1, column + columnSpan);
}

}  // namespace

int QtPresenter::showMessage(const Message& message)
{
    FittedMessageBox box(message.message, message.explanation, message.parent.data());
    switch (message.icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Caution: box.setIcon(QMessageBox::Warning); break;
    case Icon::Note: box.setIcon(QMessageBox::Information); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    // Untitled, the box would take the executable's name.
    box.setWindowTitle(message.title.isEmpty() ? kBoxTitle : message.title);
    // Attached to its parent as a window-modal sheet, else application-modal.
    box.setWindowModality(message.parent ? Qt::WindowModal : Qt::ApplicationModal);

    QList<QAbstractButton*> buttons;
    for (int i = 0; i < message.buttons.size(); ++i) {
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        QAbstractButton* button = box.addButton(message.buttons.at(i), role);
        buttons.append(button);
        if (i == message.defaultButton)
            box.setDefaultButton(qobject_cast<QPushButton*>(button));
    }
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

QString QtPresenter::chooseFolder(const FolderRequest& request)
{
    QFileDialog dialog(request.parent.data(), request.title, request.startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!request.actionCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.actionCaption);
    // The prompt labels the field that names the chosen folder.
    if (!request.prompt.isEmpty()) {
        dialog.setLabelText(QFileDialog::FileName, request.prompt);
        KeepLabelColumnNarrow(dialog);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool QtPresenter::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void QtPresenter::playSound(QSoundEffect& sound)
{
    sound.play();
}
