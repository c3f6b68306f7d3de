// A library of CHARMM force-field parameters (bonds, angles, dihedrals, impropers,
// Lennard-Jones) keyed by atom-type names, filled from CHARMM parameter texts such as the
// CGenFF 3.1 parameter file built into tolvix.
#ifndef MIRAVEL_CHARMMPARAMETERFILES_H
#define MIRAVEL_CHARMMPARAMETERFILES_H

#include <array>
#include <map>
#include <string>
#include <vector>

namespace miravel {

// Every number is kept as the text gives it, in CHARMM units: kcal/mol, Angstrom, degrees.
class CHARMMParameterFiles {
public:
    struct BondParam {
        double Kb = 0.0;  // kcal/mol/A^2
        double b0 = 0.0;  // A
    };
    struct AngleParam {
        double Ktheta = 0.0;  // kcal/mol/rad^2
        double theta0 = 0.0;  // degrees
        double Kub = 0.0;     // Urey-Bradley, kcal/mol/A^2; 0.0 when the text gives none
        double S0 = 0.0;      // Urey-Bradley 1-3 distance, A
    };
    struct DihedralParam {
        double Kchi = 0.0;  // kcal/mol
        int n = 0;          // multiplicity
        double delta = 0.0; // degrees
    };
    struct ImproperParam {
        double Kpsi = 0.0;  // kcal/mol/rad^2
        double psi0 = 0.0;  // degrees
    };
    struct LennardJonesParam {
        double epsilon = 0.0;  // kcal/mol, negative as CHARMM writes it
        double RminHalf = 0.0; // A
        double epsilon14 = 0.0;
        double RminHalf14 = 0.0;
    };

    // Type names in the order the line gives them. std::string compares bytes as unsigned
    // values, which makes the map order the search order of the wildcard scan.
    typedef std::array<std::string, 2> BondKey;
    typedef std::array<std::string, 3> AngleKey;
    typedef std::array<std::string, 4> DihedralKey;
    typedef std::array<std::string, 4> ImproperKey;

    // A key position holding this type matches any atom type.
    static constexpr const char* AtomWildcard = "X";
    // Names the text in messages while the library has no file name.
    static constexpr const char* BuiltInTextLabel = "built-in CGenFF 3.1 parameter text";

    CHARMMParameterFiles() {}
    ~CHARMMParameterFiles() {}

    // Parses the built-in CGenFF 3.1 text.
    void Initialize();
    // Adds the parameter lines of the text to the tables. A non-numeric field on a line of an
    // accepted word count ends the process with a message.
    void Parse(const std::string& text);

    // Exact key, then the reversed key, then the first wildcard entry in key order matching
    // forward or reversed. The output is filled only when the result is true; a found
    // dihedral replaces the vector with all terms of its entry, in text order.
    bool GetBondParam(const std::string& type1, const std::string& type2, BondParam& param) const;
    bool GetAngleParam(const std::string& type1, const std::string& type2,
                       const std::string& type3, AngleParam& param) const;
    bool GetDihedralParam(const std::string& type1, const std::string& type2,
                          const std::string& type3, const std::string& type4,
                          std::vector<DihedralParam>& params) const;
    bool GetImproperParam(const std::string& type1, const std::string& type2,
                          const std::string& type3, const std::string& type4,
                          ImproperParam& param) const;
    // The exact type only.
    bool GetLennardJonesParam(const std::string& type, LennardJonesParam& param) const;

    const std::vector<std::string>& GetFilenames() const { return filenames; }
    const std::map<BondKey, BondParam>& GetBondTable() const { return bondParams; }
    const std::map<AngleKey, AngleParam>& GetAngleTable() const { return angleParams; }
    const std::map<DihedralKey, std::vector<DihedralParam>>& GetDihedralTable() const {
        return dihedralParams;
    }
    const std::map<ImproperKey, ImproperParam>& GetImproperTable() const { return improperParams; }
    const std::map<std::string, LennardJonesParam>& GetLennardJonesTable() const {
        return lennardJonesParams;
    }

private:
    typedef void (CHARMMParameterFiles::*Handler)(const std::vector<std::string>& words);

    void AddBondParams(const std::vector<std::string>& words);
    void AddAngleParams(const std::vector<std::string>& words);
    void AddDihedralParams(const std::vector<std::string>& words);
    void AddImproperParams(const std::vector<std::string>& words);
    void AddLennardJonesParams(const std::vector<std::string>& words);
    // The name shown in messages for the text being parsed.
    const char* Source() const;

    std::vector<std::string> filenames;
    std::map<BondKey, BondParam> bondParams;
    std::map<AngleKey, AngleParam> angleParams;
    std::map<DihedralKey, std::vector<DihedralParam>> dihedralParams;
    std::map<ImproperKey, ImproperParam> improperParams;
    std::map<std::string, LennardJonesParam> lennardJonesParams;
};

}  // namespace miravel

#endif
