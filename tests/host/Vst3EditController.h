// The plug-in's own VST3 edit controller, made by the module's factory and connected to the hosted
// component the way a DAW connects the two, for questions JUCE's hosting does not pass on (the
// parameter flags of IEditController::getParameterInfo).
#pragma once

#include "HostedPlugin.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <stdexcept>

class Vst3EditController
{
public:
    explicit Vst3EditController (HostedPlugin& host)
    {
        // The host has the module loaded already; opening it again only adds a reference.
        const auto binary =
            juce::File (SORVANE_VST3_BINARY_DIR)
                .getChildFile (HostedPlugin::builtBundle().getFileNameWithoutExtension() + ".so");
        if (!module.open (binary.getFullPathName()))
            throw std::runtime_error ("cannot open " + binary.getFullPathName().toStdString());

        using GetFactory = Steinberg::IPluginFactory* (*) ();
        auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
        Steinberg::TUID controllerID {};
        if (getFactory == nullptr ||
            host.component().getControllerClassId (controllerID) != Steinberg::kResultOk)
            throw std::runtime_error ("the module does not name its edit controller");

        auto* factory = getFactory();
        factory->createInstance (controllerID, Steinberg::Vst::IEditController::iid,
                                 reinterpret_cast<void**> (&controller));
        factory->release();
        if (controller == nullptr || controller->initialize (nullptr) != Steinberg::kResultOk)
            throw std::runtime_error ("the edit controller could not be made");

        // Connected to the component, the controller serves the parameters of the hosted instance.
        host.component().queryInterface (Steinberg::Vst::IConnectionPoint::iid,
                                         reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid,
                                    reinterpret_cast<void**> (&controllerPoint));
        if (componentPoint == nullptr || controllerPoint == nullptr ||
            controllerPoint->connect (componentPoint) != Steinberg::kResultOk)
            throw std::runtime_error ("the edit controller could not be connected");
    }

    ~Vst3EditController()
    {
        controllerPoint->disconnect (componentPoint);
        controllerPoint->release();
        componentPoint->release();
        controller->terminate();
        controller->release();
    }

    Steinberg::Vst::IEditController& operator*() const { return *controller; }
    Steinberg::Vst::IEditController* operator->() const { return controller; }

private:
    juce::DynamicLibrary module;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
};
