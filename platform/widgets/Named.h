#pragma once

// AWidget with the object name AName, by which tests and style sheets find it.
template <class T>
T* Named(T* AWidget, const char* AName)
{
    AWidget->setObjectName(QLatin1String(AName));
    return AWidget;
}
