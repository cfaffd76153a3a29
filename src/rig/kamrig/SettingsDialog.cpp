/*
 * Lets the user edit kamrig's settings in a modal Qt dialog. The current values are loaded from
 * the file, shown in a form, and written back only when the dialog is accepted. The list of radios
 * is not fixed here: it is gathered from Hamlib through a callback and sorted by its display text.
 * The result is a process exit code, 0 also after Cancel.
 */
#include <hamlib/rig.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "KamrigSettings.h"

namespace varkona::kamrig {

namespace {

struct ModelEntry {
    int model;
    QString text;
};

// Hamlib calls this once per known model; data is the vector that was handed to rig_list_foreach.
int CollectModel(const rig_caps* caps, rig_ptr_t data) {
    auto* list = static_cast<std::vector<ModelEntry>*>(data);
    list->push_back(
        {static_cast<int>(caps->rig_model),
         QString("%1 %2 (%3)")
             .arg(QString::fromUtf8(caps->mfg_name), QString::fromUtf8(caps->model_name))
             .arg(caps->rig_model)});
    // A non-zero result asks for the next model; 0 would end the listing after this one.
    return 1;
}

}  // namespace

int RunSettingsDialog(int argc, char** argv, const std::filesystem::path& file) {
    QApplication app(argc, argv);
    rig_set_debug(RIG_DEBUG_NONE);
    KamrigSettings settings = KamrigSettings::Load(file);

    QDialog dialog;
    dialog.setWindowTitle("kamrig Settings");
    auto* form = new QFormLayout(&dialog);

    auto* model = new QComboBox(&dialog);
    std::vector<ModelEntry> models;
    // Hamlib lists only models whose backends are loaded, so this has to come before the listing.
    rig_load_all_backends();
    rig_list_foreach(CollectModel, &models);
    std::sort(models.begin(), models.end(),
              [](const ModelEntry& a, const ModelEntry& b) { return a.text < b.text; });
    for (const auto& m : models) {
        // The model number travels as item data, because after sorting the row says nothing about
        // it.
        model->addItem(m.text, m.model);
    }
    // findData gives -1 for a number that is not listed, and max turns that into row 0.
    model->setCurrentIndex(std::max(0, model->findData(settings.model)));
    form->addRow("&Rig model:", model);

    auto* device = new QLineEdit(QString::fromStdString(settings.device), &dialog);
    device->setToolTip("A serial device such as /dev/ttyUSB0, or host:port of a rigctld");
    form->addRow("&Device or rigctld address:", device);

    auto* speed = new QComboBox(&dialog);
    speed->addItem("Rig default", 0);
    for (int s : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        speed->addItem(QString::number(s), s);
    }
    // Row 0 is "Rig default", so a speed missing from the list shows as that.
    speed->setCurrentIndex(std::max(0, speed->findData(settings.speed)));
    form->addRow("&Speed:", speed);

    auto* ptt = new QComboBox(&dialog);
    // These texts are themselves the stored values: the chosen one is saved as PttType unchanged.
    ptt->addItems({"RIG", "RIGMICDATA", "DTR", "RTS", "NONE"});
    ptt->setCurrentIndex(std::max(0, ptt->findText(QString::fromStdString(settings.pttType))));
    form->addRow("&PTT method:", ptt);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);

    if (dialog.exec() != QDialog::Accepted) {
        return 0;
    }
    settings.model = model->currentData().toInt();
    // Spaces around a pasted device name would otherwise become part of the path or address.
    settings.device = device->text().trimmed().toStdString();
    settings.speed = speed->currentData().toInt();
    settings.pttType = ptt->currentText().toStdString();
    if (!settings.Save(file)) {
        QMessageBox::warning(nullptr, "kamrig",
                             QString("Cannot write %1").arg(QString::fromStdString(file.string())));
        return 1;
    }
    return 0;
}

}  // namespace varkona::kamrig
