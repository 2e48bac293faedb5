// Counted test objects: two interfaces, an object that offers both, and one
// that offers a third through an adaptor. Each records its destruction.
#pragma once

#include "VelBaseUnknown.h"

#include <typeinfo>

struct Deaths {
  int count = 0;
};

class IShape : public virtual VelBaseUnknown {
 public:
  virtual int Corners() const = 0;
};

class INamed : public virtual VelBaseUnknown {
 public:
  virtual const char* Name() const = 0;
};

class IDrawable : public virtual VelBaseUnknown {
 public:
  virtual int Draw() const = 0;
};

VEL_DECLARE_VAR(IShape);
VEL_DECLARE_VAR(INamed);
VEL_DECLARE_VAR(IDrawable);

class Square : public IShape, public INamed {
 public:
  explicit Square(Deaths& deaths) : deaths_(deaths) {}
  int Corners() const override { return 4; }
  const char* Name() const override { return "square"; }

 protected:
  ~Square() override { ++deaths_.count; }

 private:
  Deaths& deaths_;
};

class Pen : public IDrawable {
 public:
  explicit Pen(Deaths& deaths) : deaths_(deaths) {}
  int Draw() const override { return 7; }

 protected:
  ~Pen() override { ++deaths_.count; }

 private:
  Deaths& deaths_;
};

// A shape that is drawn by a pen it keeps.
class DrawnTriangle : public IShape {
 public:
  DrawnTriangle(Deaths& deaths, Pen* pen) : deaths_(deaths), pen_(pen) {}
  int Corners() const override { return 3; }

 protected:
  ~DrawnTriangle() override {
    pen_->Release();
    ++deaths_.count;
  }
  VelBaseUnknown* QueryExtension(const std::type_info& type) override {
    if (type != typeid(IDrawable)) return nullptr;
    pen_->AddRef();
    return pen_;
  }

 private:
  Deaths& deaths_;
  Pen* pen_;
};
