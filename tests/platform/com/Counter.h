/*
 * Declares the class ids and interfaces shared by a component library and its tests, so a test can
 * create and use objects through ids and virtual calls without seeing the implementing classes.
 */
#pragma once
// The interfaces of the test component library.
#include "com/Com.h"

inline constexpr zv::com::Guid CLSID_Counter{"{3C1E5A27-8E0B-4F4C-9D6A-1B2C3D4E5F60}"};
inline constexpr zv::com::Guid CLSID_Refuses{"{3C1E5A27-8E0B-4F4C-9D6A-1B2C3D4E5F61}"};
inline constexpr char PROGID_Counter[] = "ZvComTest.Counter";

class ICounter : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID{"{3C1E5A27-8E0B-4F4C-9D6A-1B2C3D4E5F70}"};
    virtual void Add(int n) = 0;
    virtual int Total() const = 0;
};

class INamed : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID{"{3C1E5A27-8E0B-4F4C-9D6A-1B2C3D4E5F71}"};
    virtual QString Name() const = 0;
};

// Implemented by no class.
class INobody : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID{"{3C1E5A27-8E0B-4F4C-9D6A-1B2C3D4E5F72}"};
};
