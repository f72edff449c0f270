/*
 * Hands every caller the same hook table, built on first use.
 */
#include "document/DocumentServices.h"

DocumentServices& documentServices()
{
    static DocumentServices services;
    return services;
}
