#pragma once
// The texts of the Measure window: which unit each item of its units menu
// stands for, the names of the area units, and numbers as it shows them.
#include <QString>

// The distance unit code of an item of the Distance Unit menu (0 for any other id).
int DistanceUnitOfMenuId(int menuId);
// The area unit code of an item of the Area Unit menu (0 for any other id).
int AreaUnitOfMenuId(int menuId);
// The localized name of an area unit code; "Unknown Units" outside 1 to 9.
QString GetAreaUnitName(int areaCode);
// Six decimals without trailing zeros, with "," between thousands: 1234.5 -> "1,234.5".
QString MeasureNumberText(double value);
