// The four structure files: golden files for a fixed crystal, reading a crystal file back,
// charge sites, labels, the failure to write and the interrupted write.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Crystal.h"
#include "CrystalTestSupport.h"
#include "ForkCapture.h"
#include "RunStatus.h"

using quenvar::Crystal;
using quenvar::CrystalTestPeer;
using quenvar::LatticePoint;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Works in another directory for its lifetime; component lines name files relative to it.
class InDirectory {
public:
    explicit InDirectory(const std::string& dir) {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) previous = buffer;
        EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
    }
    ~InDirectory() { EXPECT_EQ(chdir(previous.c_str()), 0); }

private:
    std::string previous;
};

const std::string FixedComponents =
    "2 1.01325\n"
    "water-tip4p.xyz 1\n"
    "benzene-rigid.xyz 2\n"
    "7.5 8.5 9.5 1.5 1.6 1.7\n"
    "fixed\n"
    "0.3 1.2 -0.7 0.1 0.2 0.3\n"
    "2.0 0.4 1.1 0.6 0.15 0.75\n"
    "1.1 2.2 0.5 0.45 0.6 1.1\n";

// A triclinic crystal of one TIP4P water (with its charge site) and two benzenes, with a set
// energy and space group, built from the fixture directory.
Crystal FixedCrystal() {
    const std::string components = WriteScratchFile(FixedComponents);
    InDirectory fixtures(Fixture(""));
    Crystal crystal(components, Cells1(), 3, 31);
    CrystalTestPeer::SetEnergy(crystal, -123.456789012);
    CrystalTestPeer::SetSpaceGroup(crystal, "P-1", 2);
    return crystal;
}

std::string ScratchBase(const std::string& name) {
    return ::testing::TempDir() + "quenvar_save_" + std::to_string(getpid()) + "_" + name;
}

const std::vector<std::string> Suffixes = {".crystal", ".gjf", ".xyz", ".cif"};

// A fresh directory holding the four files of the fixed crystal, as a run that saved it
// before leaves them; returns the base name inside it.
std::string PreviouslySaved(const std::string& name) {
    const std::string dir = ScratchBase(name);
    EXPECT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
    const std::string base = dir + "/0";
    FixedCrystal().Save(base);
    return base;
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// No process may write a file beyond `bytes`, as on a full disk.
void LimitFileSize(rlim_t bytes) {
    const rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace

TEST(StructureFiles, EachWriterMatchesItsGoldenFile) {
    Crystal crystal = FixedCrystal();
    const std::string base = ScratchBase("fixed");
    crystal.Save(base);
    for (const std::string suffix : {".crystal", ".gjf", ".xyz", ".cif"}) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(ReadFile(base + suffix), ReadFile(Fixture("golden/fixed" + suffix)));
        std::remove((base + suffix).c_str());
    }
}

TEST(StructureFiles, ACrystalFileReadBackGivesTheSameCrystalAndEnergy) {
    Crystal crystal = FixedCrystal();
    crystal.PreComputeQuantities();
    crystal.CalcEnergyGradFast();
    const std::string base = ScratchBase("readback");
    crystal.Save(base);
    InDirectory fixtures(Fixture(""));
    Crystal back(base + ".crystal", Cells1(), 3, 31);
    back.PreComputeQuantities();
    back.CalcEnergyGradFast();
    EXPECT_EQ(back.GetComponents(), crystal.GetComponents());
    EXPECT_NEAR(back.GetPressure(), crystal.GetPressure(), 1e-8);
    ASSERT_EQ(back.GetVars().size(), crystal.GetVars().size());
    for (std::size_t v = 0; v < back.GetVars().size(); ++v)
        EXPECT_NEAR(back.GetVars()[v], crystal.GetVars()[v], 5e-9) << "slot " << v;
    EXPECT_NEAR(back.GetEnergy(), crystal.GetEnergy(), 1e-5);
    for (const std::string suffix : {".crystal", ".gjf", ".xyz", ".cif"}) std::remove((base + suffix).c_str());
}

TEST(StructureFiles, ChargeSitesEmptyAndLongSymbolsInTheAtomLists) {
    const std::string longSymbol(1500, 'C');
    const std::string rigid = WriteScratchFile("4\nodd symbols\n 0 0 0\nq 1 0 0\n" + longSymbol +
                                                   " 0 1 0\nO 0 0 1\nfree\n0 1 3\n1 0 0\n0 1 3\n-1 1 3\n",
                                               ".xyz");
    Crystal crystal(WriteScratchFile("1 0\n" + rigid + " 2\n9 9 9 1 1 1\nfixed\n0 0 0 0 0 0\n0 0 0 0.5 0.5 0.5\n"),
                    Cells1(), 3, 37);
    const std::string base = ScratchBase("symbols");
    crystal.Save(base);

    // The count line counts the atom lines written: 3 per molecule, the sites left out.
    const std::string xyz = ReadFile(base + ".xyz");
    EXPECT_EQ(xyz.substr(0, 2), "6\n");
    std::istringstream lines(xyz);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    int blankSymbol = 0, named = 0, cell = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w((std::istream_iterator<std::string>(words)), std::istream_iterator<std::string>());
        if (w.size() == 3) ++blankSymbol;
        if (w.size() == 4) ++(w[0] == "TV" ? cell : named);
    }
    EXPECT_EQ(blankSymbol, 2);
    EXPECT_EQ(named, 4);
    EXPECT_EQ(cell, 3);

    // CIF labels: symbol and a running number over the atoms written; an empty symbol leaves the
    // bare number; a long symbol is written whole.
    const std::string cif = ReadFile(base + ".cif");
    const std::vector<std::string> labels = {"      1 ", longSymbol + "2 ", "     O3 ",
                                             "      4 ", longSymbol + "5 ", "     O6 "};
    for (const std::string& label : labels)
        EXPECT_NE(cif.find("\n" + label), std::string::npos) << label.substr(0, 10);
    EXPECT_EQ(cif.find("q"), std::string::npos);
    EXPECT_EQ(cif.find("_space_group_name                ''\n") != std::string::npos, true);
    EXPECT_EQ(cif.back(), '\n');
    EXPECT_EQ(cif.find("\n\n", cif.find("loop_")), std::string::npos) << "nothing after the atoms";

    const std::string gjf = ReadFile(base + ".gjf");
    EXPECT_EQ(gjf.rfind("#PBEPBE/6-31g(d)\n\nEnergy = ", 0), 0u);
    EXPECT_NE(gjf.find("\n\n0 1\n"), std::string::npos);
    EXPECT_EQ(gjf.find("\n   q "), std::string::npos);
    for (const std::string suffix : {".crystal", ".gjf", ".xyz", ".cif"}) std::remove((base + suffix).c_str());
}

// A place that cannot take the file ends the run naming the file and the reason: a missing
// directory, or a directory standing where the file goes (the temporary is then removed).
TEST(StructureFiles, APlaceThatCannotTakeTheFileEndsTheRunWithTheReason) {
    Crystal crystal = FixedCrystal();
    const std::string missing = ScratchBase("missing-directory") + "/0";
    const std::string occupied = PreviouslySaved("directory-in-place");
    std::remove((occupied + ".gjf").c_str());
    ASSERT_EQ(mkdir((occupied + ".gjf").c_str(), 0755), 0);
    struct Case { std::string base, message; };
    const std::vector<Case> cases = {
        {missing, "Cannot open file [ " + missing +
                      ".crystal ] for saving the crystal. No such file or directory."},
        {occupied, "Cannot write file [ " + occupied + ".gjf ] for saving the crystal. Is a directory."},
    };
    for (const Case& c : cases) {
        const ChildResult r = RunInChild([&] { crystal.Save(c.base); });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(ErrorLine(c.message)), std::string::npos) << r.output;
    }
    EXPECT_EQ(DirectoryEntries(occupied.substr(0, occupied.rfind('/'))),
              (std::vector<std::string>{"0.cif", "0.crystal", "0.gjf", "0.xyz"}));
}

// A write that fails (here: files limited in size, as on a full disk) ends the run naming the
// file and the reason. The file that failed and those after it keep their previous complete
// text, and no temporary is left behind.
TEST(StructureFiles, AFailedWriteEndsTheRunAndKeepsThePreviousFiles) {
    const std::string golden = ReadFile(Fixture("golden/fixed.crystal"));
    struct Case { std::string name; rlim_t limit; std::size_t failing; };
    const std::vector<Case> cases = {
        {"nothing-fits", 0, 0},
        {"half-a-crystal-file-fits", golden.size() / 2, 0},
        {"only-the-crystal-file-fits", golden.size(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = PreviouslySaved("full-" + c.name);
        std::vector<std::string> previous;
        for (const std::string& suffix : Suffixes) previous.push_back(ReadFile(base + suffix));
        Crystal changed = FixedCrystal();
        CrystalTestPeer::SetEnergy(changed, -7.0);
        const ChildResult r = RunInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
            LimitFileSize(c.limit);
            changed.Save(base);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(ErrorLine("Cannot write file [ " + base + Suffixes[c.failing] +
                                          " ] for saving the crystal. File too large.")),
                  std::string::npos)
            << r.output;
        for (std::size_t k = 0; k < Suffixes.size(); ++k) {
            const std::string text = ReadFile(base + Suffixes[k]);
            if (k < c.failing)
                EXPECT_NE(text.find("-7.00000000"), std::string::npos) << Suffixes[k];
            else
                EXPECT_EQ(text, previous[k]) << Suffixes[k];
        }
        EXPECT_EQ(DirectoryEntries(base.substr(0, base.rfind('/'))),
                  (std::vector<std::string>{"0.cif", "0.crystal", "0.gjf", "0.xyz"}));
    }
}

// A run stopped in the middle of a save, by an interrupt or by a crash, leaves the previous
// complete file; the interrupt also removes the unfinished temporary.
TEST(StructureFiles, AnInterruptedSaveLeavesTheWholePreviousFile) {
    const std::string golden = ReadFile(Fixture("golden/fixed.crystal"));
    struct Case { std::string name; void (*atLimit)(int); int status; std::string message; };
    const std::vector<Case> cases = {
        {"interrupt", [](int) { raise(SIGINT); }, 1, "Recieve signal: SIGINT: Interrupt (Value: 2)."},
        {"crash", SIG_DFL, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = PreviouslySaved("stopped-" + c.name);
        Crystal changed = FixedCrystal();
        CrystalTestPeer::SetEnergy(changed, -7.0);
        const ChildResult r = RunInChild([&] {
            quenvar::RunStatus::ProcessSignal();
            // The write that crosses the limit raises SIGXFSZ: the process stops mid-file.
            std::signal(SIGXFSZ, c.atLimit);
            LimitFileSize(golden.size() / 2);
            changed.Save(base);
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(ReadFile(base + ".crystal"), golden);
        if (c.status == 1) {
            EXPECT_EQ(DirectoryEntries(base.substr(0, base.rfind('/'))),
                      (std::vector<std::string>{"0.cif", "0.crystal", "0.gjf", "0.xyz"}));
        }
    }
}

// After a normal save only the four files exist: no temporary is left.
TEST(StructureFiles, ASaveLeavesOnlyTheFourFiles) {
    const std::string base = PreviouslySaved("normal");
    FixedCrystal().Save(base);
    EXPECT_EQ(DirectoryEntries(base.substr(0, base.rfind('/'))),
              (std::vector<std::string>{"0.cif", "0.crystal", "0.gjf", "0.xyz"}));
}
