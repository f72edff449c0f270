S<?xml version="1.0"?><root><Doc><FeatureType>Polygon</FeatureType><Symbology clsid="{D8352816-FC3E-40C6-8758-3312A1DD7743}" version="1.0.0.0" field="AREA" minimum="0"><Breaks><Break value="0.05" label="small"><Symbol clsid="{FDFA4326-78F9-4E8F-8D6F-7D5E88629263}" version="1.0.0.0" color="9221330" style="0">
        <Outline clsid="{21D9FF86-4A3E-43C2-88F5-224130C8D09B}" version="1.0.0.0" color="0" width="0.4" style="0" />
      </Symbol></Break><Break value="1e308" label="large"><Symbol clsid="{FDFA4326-78F9-4E8F-8D6F-7D5E88629263}" version="1.0.0.0" color="9221330" style="0">
        <Outline clsid="{21D9FF86-4A3E-43C2-88F5-224130C8D09B}" version="1.0.0.0" color="0" width="0.4" style="0" />
      </Symbol></Break><Break value="-0.5" label=""><Symbol clsid="{FDFA4326-78F9-4E8F-8D6F-7D5E88629263}" version="1.0.0.0" color="9221330" style="0">
        <Outline clsid="{21D9FF86-4A3E-43C2-88F5-224130C8D09B}" version="1.0.0.0" color="0" width="0.4" style="0" />
      </Symbol></Break></Breaks></Symbology></Doc></root>