// Generated file, do not edit.
// NFC_Quick_Check No and Maybe (UAX #15) from DerivedNormalizationProps.txt 13.0.0,
// one record per line of its NFC_QC section, sorted; every other code point
// is NFC_Quick_Check Yes. 117 records.
// Command (from the project root): python3 lib/data/gen_nfc_qc.py data/unicode lib/data/nfc_qc.cpp

#include "../tables.h"

namespace kavo::internal {

const nfc_qc_range nfc_qc_ranges[] = {
    {0x0300, 0x0304, 2},  // Maybe Mn
    {0x0306, 0x030C, 2},  // Maybe Mn
    {0x030F, 0x030F, 2},  // Maybe Mn
    {0x0311, 0x0311, 2},  // Maybe Mn
    {0x0313, 0x0314, 2},  // Maybe Mn
    {0x031B, 0x031B, 2},  // Maybe Mn
    {0x0323, 0x0328, 2},  // Maybe Mn
    {0x032D, 0x032E, 2},  // Maybe Mn
    {0x0330, 0x0331, 2},  // Maybe Mn
    {0x0338, 0x0338, 2},  // Maybe Mn
    {0x0340, 0x0341, 1},  // No Mn
    {0x0342, 0x0342, 2},  // Maybe Mn
    {0x0343, 0x0344, 1},  // No Mn
    {0x0345, 0x0345, 2},  // Maybe Mn
    {0x0374, 0x0374, 1},  // No Lm
    {0x037E, 0x037E, 1},  // No Po
    {0x0387, 0x0387, 1},  // No Po
    {0x0653, 0x0655, 2},  // Maybe Mn
    {0x093C, 0x093C, 2},  // Maybe Mn
    {0x0958, 0x095F, 1},  // No Lo
    {0x09BE, 0x09BE, 2},  // Maybe Mc
    {0x09D7, 0x09D7, 2},  // Maybe Mc
    {0x09DC, 0x09DD, 1},  // No Lo
    {0x09DF, 0x09DF, 1},  // No Lo
    {0x0A33, 0x0A33, 1},  // No Lo
    {0x0A36, 0x0A36, 1},  // No Lo
    {0x0A59, 0x0A5B, 1},  // No Lo
    {0x0A5E, 0x0A5E, 1},  // No Lo
    {0x0B3E, 0x0B3E, 2},  // Maybe Mc
    {0x0B56, 0x0B56, 2},  // Maybe Mn
    {0x0B57, 0x0B57, 2},  // Maybe Mc
    {0x0B5C, 0x0B5D, 1},  // No Lo
    {0x0BBE, 0x0BBE, 2},  // Maybe Mc
    {0x0BD7, 0x0BD7, 2},  // Maybe Mc
    {0x0C56, 0x0C56, 2},  // Maybe Mn
    {0x0CC2, 0x0CC2, 2},  // Maybe Mc
    {0x0CD5, 0x0CD6, 2},  // Maybe Mc
    {0x0D3E, 0x0D3E, 2},  // Maybe Mc
    {0x0D57, 0x0D57, 2},  // Maybe Mc
    {0x0DCA, 0x0DCA, 2},  // Maybe Mn
    {0x0DCF, 0x0DCF, 2},  // Maybe Mc
    {0x0DDF, 0x0DDF, 2},  // Maybe Mc
    {0x0F43, 0x0F43, 1},  // No Lo
    {0x0F4D, 0x0F4D, 1},  // No Lo
    {0x0F52, 0x0F52, 1},  // No Lo
    {0x0F57, 0x0F57, 1},  // No Lo
    {0x0F5C, 0x0F5C, 1},  // No Lo
    {0x0F69, 0x0F69, 1},  // No Lo
    {0x0F73, 0x0F73, 1},  // No Mn
    {0x0F75, 0x0F76, 1},  // No Mn
    {0x0F78, 0x0F78, 1},  // No Mn
    {0x0F81, 0x0F81, 1},  // No Mn
    {0x0F93, 0x0F93, 1},  // No Mn
    {0x0F9D, 0x0F9D, 1},  // No Mn
    {0x0FA2, 0x0FA2, 1},  // No Mn
    {0x0FA7, 0x0FA7, 1},  // No Mn
    {0x0FAC, 0x0FAC, 1},  // No Mn
    {0x0FB9, 0x0FB9, 1},  // No Mn
    {0x102E, 0x102E, 2},  // Maybe Mn
    {0x1161, 0x1175, 2},  // Maybe Lo
    {0x11A8, 0x11C2, 2},  // Maybe Lo
    {0x1B35, 0x1B35, 2},  // Maybe Mc
    {0x1F71, 0x1F71, 1},  // No L&
    {0x1F73, 0x1F73, 1},  // No L&
    {0x1F75, 0x1F75, 1},  // No L&
    {0x1F77, 0x1F77, 1},  // No L&
    {0x1F79, 0x1F79, 1},  // No L&
    {0x1F7B, 0x1F7B, 1},  // No L&
    {0x1F7D, 0x1F7D, 1},  // No L&
    {0x1FBB, 0x1FBB, 1},  // No L&
    {0x1FBE, 0x1FBE, 1},  // No L&
    {0x1FC9, 0x1FC9, 1},  // No L&
    {0x1FCB, 0x1FCB, 1},  // No L&
    {0x1FD3, 0x1FD3, 1},  // No L&
    {0x1FDB, 0x1FDB, 1},  // No L&
    {0x1FE3, 0x1FE3, 1},  // No L&
    {0x1FEB, 0x1FEB, 1},  // No L&
    {0x1FEE, 0x1FEF, 1},  // No Sk
    {0x1FF9, 0x1FF9, 1},  // No L&
    {0x1FFB, 0x1FFB, 1},  // No L&
    {0x1FFD, 0x1FFD, 1},  // No Sk
    {0x2000, 0x2001, 1},  // No Zs
    {0x2126, 0x2126, 1},  // No L&
    {0x212A, 0x212B, 1},  // No L&
    {0x2329, 0x2329, 1},  // No Ps
    {0x232A, 0x232A, 1},  // No Pe
    {0x2ADC, 0x2ADC, 1},  // No Sm
    {0x3099, 0x309A, 2},  // Maybe Mn
    {0xF900, 0xFA0D, 1},  // No Lo
    {0xFA10, 0xFA10, 1},  // No Lo
    {0xFA12, 0xFA12, 1},  // No Lo
    {0xFA15, 0xFA1E, 1},  // No Lo
    {0xFA20, 0xFA20, 1},  // No Lo
    {0xFA22, 0xFA22, 1},  // No Lo
    {0xFA25, 0xFA26, 1},  // No Lo
    {0xFA2A, 0xFA6D, 1},  // No Lo
    {0xFA70, 0xFAD9, 1},  // No Lo
    {0xFB1D, 0xFB1D, 1},  // No Lo
    {0xFB1F, 0xFB1F, 1},  // No Lo
    {0xFB2A, 0xFB36, 1},  // No Lo
    {0xFB38, 0xFB3C, 1},  // No Lo
    {0xFB3E, 0xFB3E, 1},  // No Lo
    {0xFB40, 0xFB41, 1},  // No Lo
    {0xFB43, 0xFB44, 1},  // No Lo
    {0xFB46, 0xFB4E, 1},  // No Lo
    {0x110BA, 0x110BA, 2},  // Maybe Mn
    {0x11127, 0x11127, 2},  // Maybe Mn
    {0x1133E, 0x1133E, 2},  // Maybe Mc
    {0x11357, 0x11357, 2},  // Maybe Mc
    {0x114B0, 0x114B0, 2},  // Maybe Mc
    {0x114BA, 0x114BA, 2},  // Maybe Mn
    {0x114BD, 0x114BD, 2},  // Maybe Mc
    {0x115AF, 0x115AF, 2},  // Maybe Mc
    {0x11930, 0x11930, 2},  // Maybe Mc
    {0x1D15E, 0x1D164, 1},  // No So
    {0x1D1BB, 0x1D1C0, 1},  // No So
    {0x2F800, 0x2FA1D, 1},  // No Lo
};

const size_t nfc_qc_count = sizeof nfc_qc_ranges / sizeof nfc_qc_ranges[0];

}  // namespace kavo::internal
