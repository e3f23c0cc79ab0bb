// Parameters of the AAX stand-in: the parameter interface the effect-parameters object manages, the taper
// delegates (real value <-> normalized value) and display delegates (real value -> text) a parameter is built
// with, and the parameter template of float and bool.
//
// A parameter keeps its normalized value. SetNormalizedValue is a request: with a host automation delegate it goes
// to the host, which hands the value back through the effect-parameters object (UpdateParameterNormalizedValue ->
// UpdateNormalizedValue); without one the value is stored at once.
#pragma once

#include "platform/aax/AAX_HostInterfaces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;
    virtual const char* Identifier() const = 0;
    virtual const char* Name() const = 0;
    // [any thread]
    virtual double GetNormalizedValue() const = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    // [any thread] A value request (see above); clamped to 0..1, NaN taken as 0.
    virtual void SetNormalizedValue(double value) = 0;
    // [any thread] Stores the value the host confirmed; clamped like a request.
    virtual void UpdateNormalizedValue(double value) = 0;
    virtual bool Automatable() const = 0;
    virtual uint32_t GetNumberOfSteps() const = 0;
    virtual void SetNumberOfSteps(uint32_t steps) = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual void SetType(AAX_EParameterType type) = 0;
    // The text of a normalized value, by the display delegate; false when it has none.
    virtual bool GetNormalizedValueString(double normalized, std::string* text) const = 0;
    // [main thread] The host's automation (null: none).
    virtual void SetAutomationDelegate(AAX_IAutomationDelegate* automation) = 0;
    virtual AAX_Result Touch() = 0;
    virtual AAX_Result Release() = 0;
};

// ---- Taper delegates ----

template <typename T>
class AAX_ITaperDelegate {
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T value) const = 0;
};

// Linear between min and max; the normalized value 0 is min.
template <typename T>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T minValue, T maxValue) : min_(minValue), max_(maxValue) {}
    AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T NormalizedToReal(double normalized) const override
    {
        return static_cast<T>(static_cast<double>(min_) + normalized * (static_cast<double>(max_) - min_));
    }
    double RealToNormalized(T value) const override
    {
        const double range = static_cast<double>(max_) - static_cast<double>(min_);
        if (!(range != 0.0))
            return 0.0;
        return std::clamp((static_cast<double>(value) - static_cast<double>(min_)) / range, 0.0, 1.0);
    }

private:
    T min_;
    T max_;
};

// Two states: normalized values from 0.5 up are true.
template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    T NormalizedToReal(double normalized) const override { return static_cast<T>(normalized >= 0.5); }
    double RealToNormalized(T value) const override { return value ? 1.0 : 0.0; }
};

// ---- Display delegates ----

template <typename T>
class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString(T value, std::string* text) const = 0;
};

// A number with Precision decimals and an optional unit after a space.
template <typename T, int Precision = 2>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    explicit AAX_CNumberDisplayDelegate(const char* unit = "") : unit_(unit != nullptr ? unit : "") {}
    AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
    bool ValueToString(T value, std::string* text) const override
    {
        if (text == nullptr)
            return false;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", Precision, static_cast<double>(value));
        *text = buffer;
        if (!unit_.empty())
            *text += " " + unit_;
        return true;
    }

private:
    std::string unit_;
};

// One text for false, one for true.
template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText)
        : falseText_(falseText != nullptr ? falseText : ""), trueText_(trueText != nullptr ? trueText : "")
    {
    }
    AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
    bool ValueToString(T value, std::string* text) const override
    {
        if (text == nullptr)
            return false;
        *text = value ? trueText_ : falseText_;
        return true;
    }

private:
    std::string falseText_;
    std::string trueText_;
};

// ---- The parameter ----

template <typename T>
class AAX_CParameter : public AAX_IParameter {
public:
    // The delegates are copied. Continuous with 128 steps unless set otherwise.
    AAX_CParameter(const char* identifier, const char* name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                   const AAX_IDisplayDelegate<T>& display, bool automatable)
        : identifier_(identifier != nullptr ? identifier : ""), name_(name != nullptr ? name : ""),
          taper_(taper.Clone()), display_(display.Clone()), automatable_(automatable)
    {
        defaultNormalized_ = clampNormalized(taper_->RealToNormalized(defaultValue));
        value_.store(defaultNormalized_, std::memory_order_relaxed);
    }

    const char* Identifier() const override { return identifier_.c_str(); }
    const char* Name() const override { return name_.c_str(); }
    double GetNormalizedValue() const override { return value_.load(std::memory_order_acquire); }
    double GetNormalizedDefaultValue() const override { return defaultNormalized_; }
    void SetNormalizedValue(double value) override
    {
        value = clampNormalized(value);
        if (automation_ != nullptr)
            automation_->PostSetValueRequest(Identifier(), value);
        else
            UpdateNormalizedValue(value);
    }
    void UpdateNormalizedValue(double value) override
    {
        value_.store(clampNormalized(value), std::memory_order_release);
    }
    bool Automatable() const override { return automatable_; }
    uint32_t GetNumberOfSteps() const override { return steps_; }
    void SetNumberOfSteps(uint32_t steps) override { steps_ = steps; }
    AAX_EParameterType GetType() const override { return type_; }
    void SetType(AAX_EParameterType type) override { type_ = type; }
    bool GetNormalizedValueString(double normalized, std::string* text) const override
    {
        return display_->ValueToString(taper_->NormalizedToReal(clampNormalized(normalized)), text);
    }
    void SetAutomationDelegate(AAX_IAutomationDelegate* automation) override { automation_ = automation; }
    AAX_Result Touch() override
    {
        return automation_ != nullptr ? automation_->TouchParameter(Identifier()) : AAX_SUCCESS;
    }
    AAX_Result Release() override
    {
        return automation_ != nullptr ? automation_->ReleaseParameter(Identifier()) : AAX_SUCCESS;
    }

    // The current value as T.
    T GetValue() const { return taper_->NormalizedToReal(GetNormalizedValue()); }

private:
    static double clampNormalized(double value) { return value >= 0.0 ? std::min(value, 1.0) : 0.0; }

    std::string identifier_;
    std::string name_;
    std::unique_ptr<AAX_ITaperDelegate<T>> taper_;
    std::unique_ptr<AAX_IDisplayDelegate<T>> display_;
    bool automatable_;
    double defaultNormalized_ = 0.0;
    std::atomic<double> value_{0.0};
    uint32_t steps_ = 128;
    AAX_EParameterType type_ = AAX_eParameterType_Continuous;
    AAX_IAutomationDelegate* automation_ = nullptr;
};
