#include "shell/QtPresenter.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSoundEffect>

int QtPresenter::showMessage(const Message& message)
{
    QMessageBox box(message.parent.data());
    switch (message.icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Caution: box.setIcon(QMessageBox::Warning); break;
    case Icon::Note: box.setIcon(QMessageBox::Information); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    // Untitled, the box would take the executable's name.
    box.setWindowTitle(message.title.isEmpty() ? kBoxTitle : message.title);
    box.setText(message.message);
    box.setInformativeText(message.explanation);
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
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::FileName, request.prompt);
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
