// The crash test's writer: saves the two versions of one kind of file in
// turn, as fast as it can, until it is killed. It prints "saving" once it is
// about to start, so the test can time its kill from then, and keeps a word
// in the shared PHASE file at 1 while a save is under way, so the test can
// tell that its kill came in the middle of one.
//
//   reliability_save_loop config PATH PHASE   through the terminal's document
//   reliability_save_loop setup PATH PHASE    through the setup file writer
//   reliability_save_loop in-place PATH PHASE a configuration rewritten in
//                                             place, piece by piece: what the
//                                             test must catch as torn
#include "tests/reliability/SaveVersions.h"

#include "terminal/core/CLorvexDoc.h"
#include "wedge_setup/core/SetupFile.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace velmora::reliability;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: reliability_save_loop config|setup|in-place PATH PHASE\n");
        return 2;
    }
    const QString path = QFile::decodeName(argv[2]);
    const char* kind = argv[1];
    const int phaseFd = ::open(argv[3], O_RDWR | O_CLOEXEC);
    void* mapped = phaseFd < 0 ? MAP_FAILED : ::mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, phaseFd, 0);
    if (mapped == MAP_FAILED)
        return 2;
    auto* volatile inSave = static_cast<volatile uint32_t*>(mapped);

    velmora::lorvex::StartupOptions options;
    velmora::lorvex::CLorvexDoc config(options);
    velmora::keyloom::CKeyloom_AT_SetupDocData setup;
    const QByteArray inPlace[2] = {ConfigFileBytes(0), ConfigFileBytes(1)};

    std::puts("saving");
    std::fflush(stdout);
    for (unsigned round = 0;; ++round) {
        const int which = static_cast<int>(round % 2);
        *inSave = 1;
        if (std::strcmp(kind, "config") == 0) {
            config.Record = ConfigVersion(which);
            if (!config.SaveConfiguration(path))
                return 1;
        } else if (std::strcmp(kind, "setup") == 0) {
            setup.Current = SetupVersion(which);
            QString error;
            if (!velmora::keyloom::WriteSetupFile(path, setup, error))
                return 1;
        } else if (std::strcmp(kind, "in-place") == 0) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                return 1;
            const QByteArray& bytes = inPlace[which];
            for (qsizetype at = 0; at < bytes.size(); at += 4096)
                file.write(bytes.constData() + at, std::min<qsizetype>(4096, bytes.size() - at));
        } else {
            return 2;
        }
        *inSave = 0;
    }
}
