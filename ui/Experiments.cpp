/*
 * Turns the JSON experiments list into Experiment values and finds example run files on disk.
 * ParseExperiments checks the outer object, then passes each array entry to ReadExperiment, which
 * calls ReadSetUp; both take single fields through Text or Count. These helpers throw FormError at
 * the first break of the form, and ParseExperiments catches it and returns its message as the
 * QString alternative. CompiledInExperiments feeds the same parser from the Qt resource. Finding
 * run files is separate: LabFolders proposes folders, ExampleRuns lists the first that has a runs
 * folder, and ExampleRun picks a path from that listing by file name.
 */
#include "Experiments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

#ifdef MD2D_HAVE_EXPERIMENTS
// The list compiled into the library (md2d_lab.qrc): a static library's resource is linked
// only when something calls its initialiser, which must be outside any namespace.
static void InitialiseExperimentsResource() { Q_INIT_RESOURCE(md2d_lab); }
#endif

namespace md2d::ui {

const QStringList& ExperimentCharts() {
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    // ReadExperiment checks an entry's chart against these names and joins them, in this order,
    // into its error message.
    static const QStringList charts = {
        QStringLiteral("htheorem"), QStringLiteral("speeds"),   QStringLiteral("velocities"),
        QStringLiteral("rdf"),      QStringLiteral("msd"),      QStringLiteral("diffusion"),
        QStringLiteral("sweep"),    QStringLiteral("reversal"), QStringLiteral("energy"),
    };
    return charts;
}

namespace {

// Thrown inside the parser with what is wrong, caught at its door.
struct FormError {
    // A clause without a full stop: ParseExperiments puts "the experiments list: " in front of it.
    QString message;
};

QString Text(const QJsonObject& object, const char* key, const QString& where) {
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key yields an undefined value, which is not a string, so it gives the same error
    // as a value of the wrong type. An empty string passes.
    if (!value.isString())
        throw FormError{QStringLiteral("%1 has no text '%2'").arg(where, QLatin1String(key))};
    return value.toString();
}

// A whole number from 0 to `largest`, as JSON writes one (2000 or 2e3, not 2.5).
int Count(const QJsonValue& value, const QString& what) {
    const double x = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined. Writing !(x >= 0) refuses NaN along with negatives. For 2.5 the floor is 2, which
    // differs, so it is refused; 2e3 passes as 2000.
    if (!value.isDouble() || !(x >= 0) || x > std::numeric_limits<int>::max() || std::floor(x) != x)
        throw FormError{QStringLiteral("%1 is not a whole number from 0 up").arg(what)};
    return static_cast<int>(x);
}

ExperimentSetUp ReadSetUp(const QJsonObject& entry, const QString& where) {
    const QJsonValue value = entry.value(QLatin1String("setup"));
    if (!value.isObject())
        throw FormError{QStringLiteral("%1 has no 'setup' object").arg(where)};
    const QJsonObject setup = value.toObject();
    const QString in = where + QStringLiteral("'s setup");
    ExperimentSetUp s;
    // The four inputs stay text: nothing here checks that they are numbers, so a density of "abc"
    // gets through this parser.
    s.Inputs.Particles = Text(setup, "particles", in).toStdString();
    s.Inputs.Density = Text(setup, "density", in).toStdString();
    s.Inputs.TimeInterval = Text(setup, "dt", in).toStdString();
    s.Inputs.VMax = Text(setup, "vmax", in).toStdString();
    const QString start = Text(setup, "start", in);
    if (start == QLatin1String("random"))
        s.Start = LabStart::Random;
    else if (start == QLatin1String("lattice"))
        s.Start = LabStart::Lattice;
    else
        throw FormError{
            QStringLiteral("%1's start is '%2', not 'random' or 'lattice'").arg(in, start)};
    const QJsonValue sweep = setup.value(QLatin1String("sweep"));
    if (!sweep.isBool())
        throw FormError{QStringLiteral("%1's sweep is not true or false").arg(in)};
    s.Sweep = sweep.toBool();
    const QJsonValue warmup = setup.value(QLatin1String("warmup"));
    if (!warmup.isNull())  // null, or missing: the automatic warm-up
        s.Warmup = Count(warmup, in + QStringLiteral("'s warmup"));
    // Required: a missing value is not a number, so Count throws. Zero is accepted.
    s.Cycles = Count(setup.value(QLatin1String("cycles")), in + QStringLiteral("'s cycles"));
    return s;
}

Experiment ReadExperiment(const QJsonValue& value, qsizetype index) {
    // Messages count entries from 1, so index 0 is "experiment 1". Once the id is read it is
    // added, and later errors name both the position and the id.
    QString where = QStringLiteral("experiment %1").arg(index + 1);
    if (!value.isObject())
        throw FormError{QStringLiteral("%1 is not an object").arg(where)};
    const QJsonObject entry = value.toObject();
    Experiment e;
    e.Id = Text(entry, "id", where);
    where += QStringLiteral(" (%1)").arg(e.Id);
    e.Title = Text(entry, "title", where);
    e.SetUp = ReadSetUp(entry, where);
    e.Do = Text(entry, "do", where);
    e.Look = Text(entry, "look", where);
    e.Chart = Text(entry, "chart", where);
    // The comparison is exact and case-sensitive: "RDF" is refused where "rdf" passes.
    if (!ExperimentCharts().contains(e.Chart))
        throw FormError{QStringLiteral("%1's chart '%2' is none of %3")
                            .arg(where, e.Chart, ExperimentCharts().join(QStringLiteral(", ")))};
    e.Theory = Text(entry, "theory", where);
    e.Question = Text(entry, "question", where);
    e.Answer = Text(entry, "answer", where);
    // Leaving the key out is the one way to have no run file. Once present it must be a string
    // that passes the name test below, so null and "" are both errors.
    if (entry.contains(QLatin1String("runFile"))) {
        e.RunFile = Text(entry, "runFile", where);
        // A name in lab/runs, never a path that could lead out of it.
        if (e.RunFile.isEmpty() || e.RunFile.contains(QLatin1Char('/')) ||
            e.RunFile.contains(QLatin1Char('\\')) || e.RunFile.startsWith(QLatin1Char('.')) ||
            !e.RunFile.endsWith(QLatin1String(".md2d")))
            throw FormError{
                QStringLiteral("%1's runFile '%2' is not the name of a .md2d file in lab/runs")
                    .arg(where, e.RunFile)};
    }
    return e;
}

}  // namespace

std::variant<std::vector<Experiment>, QString> ParseExperiments(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Each failure up to the array test returns its sentence directly; FormError is used from the
    // entries on down.
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("the experiments list is not JSON: %1 at character %2")
            .arg(error.errorString())
            .arg(error.offset);
    if (!document.isObject())
        return QStringLiteral("the experiments list is not a JSON object");
    const QJsonObject root = document.object();
    // The default of -1 makes a missing or non-numeric version fail the same test as a wrong
    // number.
    if (root.value(QLatin1String("version")).toInt(-1) != 1)
        return QStringLiteral("the experiments list is not version 1");
    const QJsonValue list = root.value(QLatin1String("experiments"));
    if (!list.isArray())
        return QStringLiteral("the experiments list has no 'experiments' array");
    std::vector<Experiment> experiments;
    try {
        const QJsonArray entries = list.toArray();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            Experiment e = ReadExperiment(entries.at(i), i);
            // Ids must be unique. The check comes before the move below, which empties e, and an
            // entry is compared with those already accepted, so the later of two duplicates raises
            // the error.
            for (const Experiment& earlier : experiments)
                if (earlier.Id == e.Id)
                    throw FormError{QStringLiteral("two experiments have the id '%1'").arg(e.Id)};
            experiments.push_back(std::move(e));
        }
    } catch (const FormError& form) {
        // Entries accepted before the fault are discarded with the local vector; the caller gets
        // the message alone.
        return QStringLiteral("the experiments list: %1").arg(form.message);
    }
    return experiments;
}

std::variant<std::vector<Experiment>, QString> CompiledInExperiments() {
#ifdef MD2D_HAVE_EXPERIMENTS
    // The comma expression runs the initialiser for its effect and yields true. As a static local
    // it runs once, on the first call, and it must come before the open below, which needs the
    // resource registered.
    static const bool initialised = (InitialiseExperimentsResource(), true);
    (void)initialised;
#endif
    QFile file(QString::fromLatin1(ExperimentsResource));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("this md2d was built without its experiments list");
    return ParseExperiments(file.readAll());
}

// Proposes folders without checking that they exist; ExampleRuns does that. cleanPath resolves the
// ".." in the text alone, so a program in /usr/bin gives /usr/share/md2d/lab. In the build folder
// test the added slash keeps a sibling such as /x/build2 from matching /x/build, and the equality
// covers the build folder itself.
QStringList LabFolders() {
    QStringList folders;
    // bin/md2d under the prefix: the prefix's share/md2d/lab.
    const QString program = QCoreApplication::applicationDirPath();
    if (!program.isEmpty())
        folders.append(QDir::cleanPath(program + QStringLiteral("/../share/md2d/lab")));
#if defined(MD2D_SOURCE_LAB_DIR) && defined(MD2D_BUILD_DIR)
    // Only a program in its build folder looks in the source tree it was built from.
    if (QDir::cleanPath(program).startsWith(QDir::cleanPath(QStringLiteral(MD2D_BUILD_DIR)) +
                                            QLatin1Char('/')) ||
        QDir::cleanPath(program) == QDir::cleanPath(QStringLiteral(MD2D_BUILD_DIR)))
        folders.append(QStringLiteral(MD2D_SOURCE_LAB_DIR));
#endif
    return folders;
}

QStringList ExampleRuns(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QDir runs(folder + QStringLiteral("/runs"));
        // Only a missing runs folder moves the search on. One that exists but holds no matching
        // files ends it with an empty list, so runs from two folders are never mixed.
        if (!runs.exists())
            continue;
        QStringList paths;
        // entryList returns bare names, which is why each is made absolute below.
        const QStringList names =
            runs.entryList({QStringLiteral("*.md2d")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : names)
            paths.append(runs.absoluteFilePath(name));
        return paths;
    }
    return {};
}

// Compares the name with the files listed and never joins it to a path, so a name containing a
// slash matches nothing. Folders after the first with a runs folder are not searched for it.
QString ExampleRun(const QString& name, const QStringList& folders) {
    for (const QString& path : ExampleRuns(folders))
        if (QFileInfo(path).fileName() == name)
            return path;
    return {};
}

}  // namespace md2d::ui
