#include "shell/QtPresenter.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSoundEffect>
#include <QTextBoundaryFinder>

#include <algorithm>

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

// A word too wide for any line the screen can hold, cut between its
// characters into pieces at most `widest` wide.
QStringList CutWord(const QString& word, const QFontMetrics& metrics, int widest)
{
    QStringList pieces;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    qsizetype end = 0;
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        if (end > start && metrics.horizontalAdvance(word.mid(start, next - start)) > widest) {
            pieces.append(word.mid(start, end - start));
            start = end;
        }
        end = next;
    }
    pieces.append(word.mid(start));
    return pieces;
}

// The text broken into lines at its spaces only, each line at most `widest`
// wide as far as its words allow. The box's labels then never break a line
// themselves, so an address or a path is never split after its "http://" or
// at one of its slashes, and a copy of the text keeps it whole. (A single
// word wider than that keeps a line of its own, unless it is wider than
// `hardest`, what the screen can show at all: it is then cut.)
QString BreakAtSpaces(const QString& text, const QFontMetrics& metrics, int widest, int hardest)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QStringList words;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            if (metrics.horizontalAdvance(word) > hardest)
                words.append(CutWord(word, metrics, widest));
            else
                words.append(word);
        }
        QString line = words.constFirst();
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString longer = line + QLatin1Char(' ') + words.at(i);
            if (metrics.horizontalAdvance(longer) <= widest) {
                line = longer;
            } else {
                lines.append(line);
                line = words.at(i);
            }
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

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
    // Lines no wider than the box lets its text be before it wraps it (half
    // the screen, less the icon and the margins), broken at spaces only.
    // A word wider than the screen leaves room for the icon and the margins
    // is cut.
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().width() : 1000;
    const int widest = std::clamp(available / 2 - 100, 160, 400);
    const int hardest = std::max(widest, available - 200);
    box.setText(BreakAtSpaces(message.message, box.fontMetrics(), widest, hardest));
    box.setInformativeText(BreakAtSpaces(message.explanation, box.fontMetrics(), widest, hardest));
    // The texts are shown as they are, never read as markup (the box does
    // not pass its format on to the explanation's label).
    box.setTextFormat(Qt::PlainText);
    if (auto* explanation = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        explanation->setTextFormat(Qt::PlainText);
        explanation->setWordWrap(false);
    }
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
