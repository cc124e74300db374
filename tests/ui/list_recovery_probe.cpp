// A program for the recovery test: the real main window over an installation,
// with an export list worked on as a clerk would, printing on standard output
// how far the work and its recovery copy are, so the test can kill it
// (SIGKILL) at a chosen point and start the next run.
//   list_recovery_probe <program folder> <common data folder> <scenario>
// Scenarios:
//   copied          12 parts, a price edited; "COPIED <rows>" once the copy holds it all
//   editing         prices edited every few milliseconds without end; "WRITTEN <edit>"
//                   after each copy, naming the last edit it holds
//   saving          20,000 rows copied, then saved into "liste.dat" beside the program
//                   folder; "SAVING" in the middle of the save, which then stands still
//   recovery-write  200 rows copied ("COPIED 200"), then 100,000 rows; "WRITING" as soon
//                   as their copy is being written

#include "app/app_mod.h"
#include "db/data_mod.h"
#include "db/fb_environment.h"
#include "scripted_user_interaction.h"
#include "search/export_list_file.h"
#include "search/export_list_recovery.h"
#include "search/main_frm.h"
#include "table/mem_table.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QThread>
#include <QTimer>
#include <QVariantList>

#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

/** Fills an empty list with the first parts of the stock, then with copies of them up to rows. */
void fillList(TDataMod& data, TMemTable& list, int rows)
{
    if (list.RecordCount() == 0) {
        data.LoadQueryIntoTable(QStringLiteral("select first %1 * from portelo('')").arg(std::min(rows, 200)), list);
    }
    const QList<Field*> stored = list.StoredFields();
    QList<QVariantList> parts;
    for (list.First(); !list.Eof(); list.Next()) {
        QVariantList values;
        for (const Field* f : stored) {
            values.append(f->Value());
        }
        parts.append(values);
    }
    list.DisableControls();
    for (int i = list.RecordCount(); i < rows; ++i) {
        list.AppendRecord(parts.at(i % parts.size()));
    }
    list.EnableControls();
}

void setPrice(TMemTable& list, int row, double price)
{
    list.SetRecNo(row + 1);
    list.Edit();
    list.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(price);
    list.Post();
}

/** Calls check every millisecond until it returns true. */
void whenever(QObject* owner, const std::function<bool()>& check)
{
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, check] {
        if (check()) {
            timer->stop();
        }
    });
    timer->start(1);
}

/** A progress display that stands still in the middle of a save, as a program killed there would. */
class StallingProgress : public ProgressSink
{
public:
    void SetProgress(const QString&, bool, int total) override { m_half = total / 2; }
    void StepProgress() override
    {
        if (++m_steps == m_half) {
            say(QStringLiteral("SAVING"));
            QThread::sleep(120);
        }
    }

private:
    int m_steps = 0;
    int m_half = -1;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        return 2;
    }
    PrepareEmbeddedEngine();
    TAppMod app(args.at(1), args.at(2));
    ScriptedUserInteraction ui;
    TDataMod data(app, ui);
    if (!data.DataModuleCreate()) {
        say(QStringLiteral("NO-DATABASE"));
        return 3;
    }
    TMainFrm frm(app, data, ui);
    frm.show();
    QCoreApplication::processEvents(); // the start's offer: nothing left by an earlier run here
    ExportListRecovery* recovery = frm.ListRecovery();
    if (recovery == nullptr) {
        say(QStringLiteral("NO-RECOVERY"));
        return 4;
    }
    recovery->Schedule().SetDelays(50, 200);
    TMemTable& list = frm.tblExport();
    const QString scenario = args.at(3);
    auto holdsList = [recovery, &list] { return recovery->WriteFigures().writtenChange == list.ChangeCount(); };

    if (scenario == QLatin1String("copied")) {
        fillList(data, list, 12);
        setPrice(list, 4, 12.34);
        whenever(&frm, [&] {
            if (holdsList()) {
                say(QStringLiteral("COPIED %1").arg(list.RecordCount()));
            }
            return holdsList();
        });
    } else if (scenario == QLatin1String("editing")) {
        fillList(data, list, 200);
        auto* edits = new QTimer(&frm);
        auto* editOfChange = new QHash<quint64, int>;
        int edit = 0;
        QObject::connect(edits, &QTimer::timeout, &frm, [&, editOfChange] {
            ++edit;
            setPrice(list, edit % list.RecordCount(), edit + 0.25);
            editOfChange->insert(list.ChangeCount(), edit);
        });
        edits->start(3);
        int writes = 0;
        whenever(&frm, [&, editOfChange] {
            if (recovery->WriteFigures().writes != writes) {
                writes = recovery->WriteFigures().writes;
                say(QStringLiteral("WRITTEN %1").arg(editOfChange->value(recovery->WriteFigures().writtenChange)));
            }
            return false;
        });
    } else if (scenario == QLatin1String("saving")) {
        fillList(data, list, 20000);
        whenever(&frm, [&] {
            if (!holdsList()) {
                return false;
            }
            StallingProgress progress;
            const QString file = QDir(args.at(1)).absoluteFilePath(QStringLiteral("../liste.dat"));
            SaveExportList(list, file, false, ui, QString(), &progress, QString());
            return true;
        });
    } else if (scenario == QLatin1String("recovery-write")) {
        fillList(data, list, 200);
        whenever(&frm, [&] {
            if (!holdsList()) {
                return false;
            }
            say(QStringLiteral("COPIED 200"));
            fillList(data, list, 100000);
            frm.ListRecovery()->Update();
            whenever(&frm, [&] {
                if (recovery->Writing()) {
                    say(QStringLiteral("WRITING"));
                }
                return recovery->Writing();
            });
            return true;
        });
    } else {
        return 2;
    }
    return QApplication::exec();
}
