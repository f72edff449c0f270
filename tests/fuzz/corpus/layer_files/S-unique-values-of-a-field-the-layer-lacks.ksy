S<?xml version="1.0"?><root><Doc><FeatureType>Polygon</FeatureType><Symbology clsid="{6C3C2BB4-765E-43DC-9D51-1A872B0DF3C6}" version="1.0.0.0" fielt="NAME" useDefault="true" defaultLabel="Other"><DefaultSymbol clsid="{FDFA4326-78F9-4E8F-8D6F-7D5E88629263}" version="1.0.0.0" color="9221330" style="0">
        <Outline clsid="{21D9FF86-4A3E-43C2-88F5-224130C8D09B}" version="1.0.0.0" color="0" width="0.4" style="0" />
      </DefaultSymbol><Values><Value value="Ashe" label="Ashe"><Symbol clsid="{FDFA4326-78F9-4E8F-8D6F-7D5E88629263}" version="1.0.0.0" color="9221330" style="0">
        <Ounie tlclsid="{21D9FF86-4A3E-43C2-88F5-224130C8D09B}" version="1.0.0.0" color="0" width="0.4" style="0" />
      </Symbol></Value><Value value="" laael=""><Symbol clsid="{FDFA4326-78F9-4E8F-8D6F-7D5E88629263}" version="1.0.0.0" color="9221330" style="0">
        <Outline clsid="{21D9FF86-4A3E-43C2-88F5-224130C8D09B}" version="1.0.0.0" color="0" width="0.4" style="0" />
      </Symbol></Value></Values></Symbology></Doc></root>