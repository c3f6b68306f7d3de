// One molecule as read from an XYZ file.
#ifndef MIRAVEL_MOLECULE_H
#define MIRAVEL_MOLECULE_H

#include <string>
#include <vector>

#include "PeriodicTable.h"
#include "Vec3D.h"

namespace miravel {

class Molecule {
public:
    // Reads an XYZ file; every malformed input ends the run with a fatal message.
    void LoadFromXYZFile(const std::string& path);
    // Reads the coordinates (columns 31-54) and element symbols (columns 77-78) of the ATOM and
    // HETATM records of a PDB file; a malformed coordinate ends the run with a fatal message.
    void LoadFromPDBFile(const std::string& path);
    // Replaces the atoms by those of the lines, one "symbol x y z" per line.
    void LoadFromXYZStrings(const std::vector<std::string>& lines);
    // Prints the atoms as a table, or only their number when there are more than limit.
    void Print(int limit) const;

    const std::string& GetFilename() const { return filename; }
    int GetNumAtoms() const { return numAtoms; }
    const std::vector<pravex::Vec3D>& GetCRTcoordsAngstrom() const { return coordinates; }
    const std::vector<std::string>& GetSymbols() const { return symbols; }
    const std::vector<int>& GetCharges() const { return charges; }
    const std::vector<PeriodicTable::ElementInformation>& GetElementInformation() const {
        return elementInformation;
    }

private:
    std::string filename;
    int numAtoms = 0;
    std::vector<std::string> symbols;
    std::vector<pravex::Vec3D> coordinates;  // Angstrom, as read
    std::vector<int> charges;                // atomic numbers
    std::vector<PeriodicTable::ElementInformation> elementInformation;
};

}  // namespace miravel

#endif
