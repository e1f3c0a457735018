#pragma once
// Every class id and default-interface id of our component libraries, shared by each library and the
// program that creates its classes. An id never changes once released: registrations and callers rely on it.
#include "com/Guid.h"

namespace zv::com {

// ZVdbFunctions
inline constexpr Guid CLSID_clsNewDB{"{B2B1E394-6F81-42EC-8C29-CE2358487B7B}"};
inline constexpr Guid IID_clsNewDB{"{1FD1FC0A-15BF-47A0-B747-2A725B3A7F0A}"}; // _clsNewDB
inline constexpr Guid CLSID_clsUpdate{"{8AEFEA63-E526-4F61-A653-50FF7D9A3F3A}"};
inline constexpr Guid IID_clsUpdate{"{0F539111-8C19-4C6D-8E28-12F40CCA4FCA}"}; // _clsUpdate
inline constexpr Guid CLSID_clsCheckDB{"{79B9E214-2102-4CCD-8564-DC7E3A113CA5}"};
inline constexpr Guid IID_clsCheckDB{"{A5BC1928-D8F9-4E55-9546-A54BBA56A90E}"}; // _clsCheckDB
inline constexpr char PROGID_clsNewDB[] = "ZVdbFunctions.clsNewDB";
inline constexpr char PROGID_clsUpdate[] = "ZVdbFunctions.clsUpdate";
inline constexpr char PROGID_clsCheckDB[] = "ZVdbFunctions.clsCheckDB";

// ZorvaneAddon
inline constexpr Guid CLSID_clsReg{"{6AB0545B-F91F-4E92-BBCD-4EA3AC45A2EF}"};
inline constexpr Guid IID_clsReg{"{5ECE2D51-355E-4617-BA58-59A66CE8BCB2}"}; // _clsReg
inline constexpr Guid CLSID_clsHelp{"{6F991872-C4D9-4C55-831B-492B7728E7CE}"};
inline constexpr Guid IID_clsHelp{"{9A78B617-9BCD-40DB-8509-7AEA4C4489C0}"}; // _clsHelp
inline constexpr Guid CLSID_cDIBSection{"{E969E6C1-ADF0-4619-B18E-454AD9612C63}"};
inline constexpr Guid IID_cDIBSection{"{B00FC849-374D-48AA-9048-AA92E4D1ACD1}"}; // _cDIBSection
inline constexpr Guid CLSID_clsToolTip{"{B8E83777-7595-49E5-92B9-DE50591CC8DD}"};
inline constexpr Guid IID_clsToolTip{"{FF034A60-4A7D-42B8-AE58-60003C4F0D0E}"}; // _clsToolTip
inline constexpr char PROGID_clsReg[] = "ZorvaneAddon.clsReg";
inline constexpr char PROGID_clsHelp[] = "ZorvaneAddon.clsHelp";
inline constexpr char PROGID_cDIBSection[] = "ZorvaneAddon.cDIBSection";
inline constexpr char PROGID_clsToolTip[] = "ZorvaneAddon.clsToolTip";

// ZVPriceDownloader
inline constexpr Guid CLSID_clsWebPriceUpdate{"{F40668A6-5D45-4CF9-9514-385642DC3EAB}"};
inline constexpr Guid IID_clsWebPriceUpdate{"{AE72936C-37F5-4F31-A902-E5CFE78FA250}"}; // _clsWebPriceUpdate
inline constexpr char PROGID_clsWebPriceUpdate[] = "ZVPriceDownloader.clsWebPriceUpdate";

} // namespace zv::com
